// TcpServer: an accept loop, one thread per client connection, and a pool
// of work processes (database connections) on which the requests run.
#include "sim/server/tcp_server.h"

#include "wire/wire.h"
#include "sim/engine/logon.h"
#include "sim/engine/server.h"
#include "sim/engine/system.h"
#include "wire/socket.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <malloc.h>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// How often a waiting thread looks at the stop flag.
constexpr int kPollMs = 200;
// The body of a request grows by at most this much per read.
constexpr size_t kReadChunk = 1 << 20;
// After a request or reply this large the memory it took goes back to the
// system.
constexpr size_t kTrimAfter = 8 << 20;

// Places of which at most a number are taken at once, handed out in two
// queues, each in the order the places were asked for (see Turn): [0]
// before [1].
struct TurnQueue {
  explicit TurnQueue(unsigned places) : places(places) {}
  std::mutex lock;
  std::condition_variable called;
  uint64_t tickets[2] = {0, 0}; // turns asked for
  uint64_t served[2] = {0, 0};  // turns given so far
  unsigned taken = 0;
  const unsigned places;
};

// A place of a TurnQueue, held for the scope: no one who asked later in the
// same queue overtakes, so that a waiting request is never starved by a
// stream of others; a turn of the second queue waits while the first has
// any.
class Turn {
public:
  explicit Turn(TurnQueue &queue, bool second = false) : queue_(queue) {
    std::unique_lock<std::mutex> guard(queue_.lock);
    uint64_t ticket = queue_.tickets[second]++;
    queue_.called.wait(guard, [&] {
      bool firstsWaiting = queue_.served[0] != queue_.tickets[0];
      return ticket == queue_.served[second] && queue_.taken < queue_.places &&
             (!second || !firstsWaiting);
    });
    ++queue_.served[second];
    ++queue_.taken;
    // The next ticket may take a place that is still free.
    queue_.called.notify_all();
  }
  ~Turn() {
    std::lock_guard<std::mutex> guard(queue_.lock);
    --queue_.taken;
    queue_.called.notify_all();
  }
  Turn(const Turn &) = delete;
  Turn &operator=(const Turn &) = delete;

private:
  TurnQueue &queue_;
};

// Requests larger than this decode in turn, at most one per processor at
// once; smaller ones, as every ordinary call is, decode at once. Without
// the turns, hundreds of clients sending large calls would decode side by
// side and crowd the other sessions off the processors.
constexpr size_t kDecodeInTurn = 64 << 10;

struct Shared {
  Shared(const TcpServerSettings &settings, const std::atomic<bool> &stop)
      : settings(settings), stop(stop) {}
  const TcpServerSettings &settings;
  const std::atomic<bool> &stop;
  std::shared_ptr<SimSystem> system;
  // The work processes: one database connection each, and the numbers of
  // those free for a request.
  std::vector<std::unique_ptr<SimDb>> workDbs;
  std::vector<unsigned> freeWork; // under workLock
  std::mutex workLock;
  std::unique_ptr<TurnQueue> work; // as many places as work processes
  TurnQueue decoding{std::max(1u, std::thread::hardware_concurrency())};
  std::mutex logLock;
  std::mutex clientsLock;
  std::condition_variable clientsDone;
  uint32_t clients = 0;                      // places taken, against maxClients
  uint32_t threads = 0;                      // client threads still running
  std::map<uint32_t, SocketHandle> sockets;  // open connections, cut at a stop
  // Logons hashing their passwords, at most one per processor at once,
  // in two queues (see proveLogon): first logons of their connections
  // before logons of connections that tried one before.
  TurnQueue hashing{std::max(1u, std::thread::hardware_concurrency())};
};

// A work process taken for one request, given back at the end of the
// scope. Requests take them in the order they ask; each runs alone on its
// database connection, so that requests of different sessions run side by
// side as far as SQLite lets them (readers beside a writer in a file with a
// write-ahead log; writers in turn).
class WorkTurn {
public:
  explicit WorkTurn(Shared &shared) : shared_(shared), turn_(*shared.work) {
    std::lock_guard<std::mutex> guard(shared_.workLock);
    number_ = shared_.freeWork.back(); // a place taken is a process free
    shared_.freeWork.pop_back();
  }
  ~WorkTurn() {
    std::lock_guard<std::mutex> guard(shared_.workLock);
    shared_.freeWork.push_back(number_); // never grows beyond its reserve
  }
  WorkTurn(const WorkTurn &) = delete;
  WorkTurn &operator=(const WorkTurn &) = delete;
  SimDb &db() { return *shared_.workDbs[number_]; }
  unsigned number() const { return number_ + 1; } // counted from 1, as the log shows it

private:
  Shared &shared_;
  Turn turn_;
  unsigned number_ = 0;
};

// One client's connection as its thread sees it.
struct Client {
  SocketHandle socket = kNoSocket;
  std::string peer;
  uint32_t id = 0;
  Clock::time_point connected = Clock::now();
  std::string user;     // "" before a logon
  bool closed = false;  // ended by its logoff
  bool triedLogon = false;
  size_t replied = 0; // bytes of the last reply
  const char *ending = "connection-lost"; // why a session ended without its logoff
};

std::string timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// A client's text as the log shows it: at most kTcpServerLogTextMax bytes,
// every byte outside printable ASCII, a blank and a backslash as \xNN, so
// that it stays one field of one line.
std::string logText(std::string_view text) {
  std::string out;
  for (unsigned char c : text.substr(0, kTcpServerLogTextMax)) {
    if (c > ' ' && c < 0x7f && c != '\\') {
      out += static_cast<char>(c);
      continue;
    }
    const char *hex = "0123456789ABCDEF";
    out += "\\x";
    out += hex[c >> 4];
    out += hex[c & 15];
  }
  if (text.size() > kTcpServerLogTextMax)
    out += "...(" + std::to_string(text.size()) + " bytes)";
  return out;
}

// Writes one log line, naming the work process that served the request
// (none: 0); the log is the server's, so a line that cannot be made for
// want of memory is lost rather than ending the server.
void logLine(Shared &shared, const std::string &peer, const std::string &user,
             const std::string &what, const std::string &result, double ms, unsigned work = 0) {
  if (shared.settings.log == nullptr)
    return;
  try {
    std::string who = user.empty() ? "-" : logText(user);
    std::string where = work == 0 ? std::string() : " wp" + std::to_string(work);
    std::lock_guard<std::mutex> guard(shared.logLock);
    std::fprintf(shared.settings.log, "%s %s %s %s %s %.1f ms%s\n", timestamp().c_str(),
                 peer.c_str(), who.c_str(), what.c_str(), result.c_str(), ms, where.c_str());
    std::fflush(shared.settings.log);
  } catch (const std::bad_alloc &) {
  }
}

std::string itemText(std::string_view message, uint16_t tag) {
  std::string_view bytes;
  return WireFindItem(message, tag, &bytes) ? std::string(bytes) : std::string();
}

// "ok", or the reply's status word and key ("exception EXAMPLE").
std::string resultOf(std::string_view reply) {
  uint32_t code = kWireFailure;
  WireFindU32(reply, kTagStatus, &code);
  const char *word = code == kWireOk            ? "ok"
                     : code == kWireException    ? "exception"
                     : code == kWireSystemException ? "system-exception"
                                                 : "failure";
  std::string key = itemText(reply, kTagKey);
  return key.empty() ? word : std::string(word) + " " + logText(key);
}

// What a request asks for, as the log names it.
std::string whatOf(std::string_view request) {
  switch (static_cast<uint8_t>(request[5])) {
  case kWireLogon:
    return "logon";
  case kWireCall:
    return "call " + logText(itemText(request, kTagFunction));
  case kWireClose:
    return "logoff";
  default:
    return "request";
  }
}

int msUntil(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<long long>(0, std::min<long long>(left.count(), 1 << 30)));
}

std::string seconds(int ms) { return std::to_string((ms + 999) / 1000) + " s"; }

// How a wait for the next request ended.
enum class Next { kRequest, kClosed, kStopped, kLate };

// Waits for the first byte of the next request until deadline, looking at
// the stop flag in between.
Next awaitRequest(Shared &shared, const Client &client, Clock::time_point deadline) {
  for (;;) {
    if (shared.stop.load())
      return Next::kStopped;
    int left = msUntil(deadline);
    if (left == 0)
      return Next::kLate;
    SocketStatus ready = SocketWait(client.socket, std::min(left, kPollMs));
    if (ready == SocketStatus::kOk)
      return Next::kRequest;
    if (ready != SocketStatus::kTimeout)
      return Next::kClosed;
  }
}

// Reads exactly size bytes by deadline (kTimeout after it); a stop counts
// as the connection failing.
SocketStatus readBy(Shared &shared, const Client &client, char *buffer, size_t size,
                    Clock::time_point deadline) {
  size_t done = 0;
  while (done < size) {
    if (shared.stop.load())
      return SocketStatus::kError;
    int left = msUntil(deadline);
    if (left == 0)
      return SocketStatus::kTimeout;
    size_t got = 0;
    SocketStatus status =
        SocketReadSome(client.socket, buffer + done, size - done, std::min(left, kPollMs), &got);
    if (status == SocketStatus::kClosed && done > 0)
      return SocketStatus::kError;
    if (status == SocketStatus::kOk)
      done += got;
    else if (status != SocketStatus::kTimeout)
      return status;
  }
  return SocketStatus::kOk;
}

// The largest body the client may send now, and why a larger one is refused.
uint32_t bodyLimit(Shared &shared, const Client &client, std::string *why) {
  if (!client.user.empty())
    return shared.settings.maxRequest;
  *why = "A request before the logon may hold at most " +
         std::to_string(shared.settings.maxLogonRequest) + " bytes";
  return std::min(shared.settings.maxLogonRequest, shared.settings.maxRequest);
}

// Reads one whole request within the request time-out. kOk; kClosed when
// the connection ended before the request began; kError with *why set when
// the request is refused (too slow, too large, malformed, cut short), and
// with *why empty when the server stops.
SocketStatus readRequest(Shared &shared, const Client &client, std::string *request,
                         std::string *why) {
  Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(shared.settings.requestTimeoutMs);
  std::string slow =
      "The request was not whole within " + seconds(shared.settings.requestTimeoutMs);
  // A client that ends its side within a request still reads: it is told
  // why, as for every other refusal. A stop is no refusal of the client's.
  auto cut = [&](SocketStatus status) {
    if (status == SocketStatus::kTimeout)
      *why = slow;
    else if (!shared.stop.load())
      *why = "The connection broke off inside a message";
    return SocketStatus::kError;
  };
  char header[kWireHeaderSize];
  SocketStatus status = readBy(shared, client, header, sizeof header, deadline);
  if (status == SocketStatus::kClosed)
    return status; // ended between requests: nothing was cut
  if (status != SocketStatus::kOk)
    return cut(status);
  uint32_t length = 0;
  std::string tooLarge;
  uint32_t limit = bodyLimit(shared, client, &tooLarge);
  if (!WireCheckHeader(std::string_view(header, sizeof header), shared.settings.maxRequest, &length,
                       why))
    return SocketStatus::kError;
  if (length > limit) {
    *why = tooLarge;
    return SocketStatus::kError;
  }
  // The body grows by what has arrived, never by what the header claims.
  request->assign(header, sizeof header);
  for (size_t left = length; left > 0;) {
    size_t piece = std::min(left, kReadChunk);
    size_t at = request->size();
    request->resize(at + piece);
    status = readBy(shared, client, &(*request)[at], piece, deadline);
    if (status != SocketStatus::kOk)
      return cut(status);
    left -= piece;
  }
  return SocketStatus::kOk;
}

// Sends a reply within the reply time-out plus its time per MiB.
bool sendReply(Shared &shared, Client &client, WirePieces *reply) {
  size_t size = 0;
  for (const std::string &piece : *reply)
    size += piece.size();
  client.replied = size;
  Clock::time_point deadline = Clock::now() +
                               std::chrono::milliseconds(shared.settings.replyTimeoutMs) +
                               std::chrono::milliseconds(shared.settings.replyMsPerMiB) *
                                   static_cast<long long>(size >> 20);
  for (; !reply->empty(); reply->pop_front()) {
    int left = msUntil(deadline);
    if (left == 0 ||
        SocketWriteWithin(client.socket, reply->front().data(), reply->front().size(), left, left) !=
            SocketStatus::kOk)
      return false;
  }
  return true;
}

// Checks a logon's password against the user's hash outside any lock: a
// work process reads the hash, then the hash is computed in the logon's
// turn, while the work process serves other sessions. Hashing is the
// costly part of a logon; a flood of logons that all hashed at once would
// crowd the calls of other sessions off the processors, so at most one
// logon per processor hashes, each queue in order of arrival. The first
// logon of a connection goes before every logon of a connection that has
// tried one already: a client guessing passwords again and again on its
// connections cannot make a user who logs on once wait for all its guesses.
void proveLogon(Shared &shared, const WireMessage &logon, bool retry, SimLogonProof *proof) {
  {
    WorkTurn work(shared);
    SimSystemLogonHash(work.db(), logon, proof);
  }
  Turn turn(shared.hashing, retry);
  SimSystemLogonProve(logon, proof);
}

// Serves a decoded request on a free work process; false when the system
// is gone.
bool serveMessage(Shared &shared, Client &client, const WireMessage &message, size_t size,
                  WirePieces *reply, unsigned *work) {
  SimLogonProof proof;
  if (message.kind == kWireLogon)
    proveLogon(shared, message, client.triedLogon, &proof);
  client.triedLogon = client.triedLogon || message.kind == kWireLogon;
  WorkTurn turn(shared);
  *work = turn.number();
  bool served =
      SimSystemServeMessage(*shared.system, turn.db(), client.id, message, size, reply, &proof);
  if (message.kind == kWireLogon)
    client.user = SimSystemUser(*shared.system, client.id);
  return served;
}

// Decodes a request and serves it into *reply; false when the system is
// gone. The request is decoded by the client's thread, outside every lock,
// and its bytes are released (a logon's wiped first) before it is served,
// the decoded message before the reply goes: a large call holds no work
// process while it decodes, and a client slow to read its reply makes the
// server hold the reply alone.
bool decodeAndServe(Shared &shared, Client &client, std::string &request, WirePieces *reply,
                    unsigned *work) {
  size_t size = request.size();
  bool logon = static_cast<uint8_t>(request[5]) == kWireLogon;
  WireMessage message;
  WireWipeGuard wipe(message.logon.password);
  WireError error;
  bool decoded;
  {
    std::optional<Turn> turn;
    if (size > kDecodeInTurn)
      turn.emplace(shared.decoding);
    decoded = WireDecode(request, &message, &error);
  }
  if (logon)
    WireWipe(&request);
  std::string().swap(request);
  if (decoded)
    return serveMessage(shared, client, message, size, reply, work);
  WireReply refusal{kWireFailure, error.key, error.message, {}, {}};
  *reply = WireEncodeReplyPieces(&refusal);
  return true;
}

// Serves one request; false when the session is over: a logoff
// (client.closed set), a reply that cannot be sent, or the system gone.
bool serveRequest(Shared &shared, Client &client, std::string &request) {
  auto start = Clock::now();
  uint8_t kind = static_cast<uint8_t>(request[5]);
  std::string what = whatOf(request);
  std::string named = kind == kWireLogon ? itemText(request, kTagUser) : std::string();
  WirePieces reply;
  unsigned work = 0;
  size_t size = request.size();
  if (!decodeAndServe(shared, client, request, &reply, &work))
    return false;
  // The memory of a large request goes back to the system before its
  // reply goes, which a client that does not read may hold up for long.
  if (size >= kTrimAfter)
    malloc_trim(0);
  double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  std::string who = kind == kWireLogon && client.user.empty() ? named : client.user;
  // Status and key lead the reply, so its first piece holds them.
  logLine(shared, client.peer, who, what, resultOf(reply.front()), ms, work);
  client.closed = kind == kWireClose;
  if (!sendReply(shared, client, &reply)) {
    logLine(shared, client.peer, client.user, what,
            "reply not taken: time-out or connection lost", 0);
    return false;
  }
  return !client.closed;
}

// Tells the client why its connection ends (a refused request, a time-out)
// and logs it; the client reads it as the answer to its next request.
void refuse(Shared &shared, const Client &client, const std::string &what,
            const std::string &why) {
  std::string refusal = WireEncodeReply({kWireFailure, kWireProtocolKey, why, {}, {}});
  SocketWriteWithin(client.socket, refusal.data(), refusal.size(), kPollMs, kPollMs);
  logLine(shared, client.peer, client.user, what, "refused: " + why, 0);
}

// When the next request must begin: a logon within the logon time-out of
// the connection, a session's next request within the idle time-out.
Clock::time_point nextDeadline(Shared &shared, const Client &client, std::string *why) {
  if (client.user.empty()) {
    *why = "No logon within " + seconds(shared.settings.logonTimeoutMs);
    return client.connected + std::chrono::milliseconds(shared.settings.logonTimeoutMs);
  }
  *why = "Idle for " + seconds(shared.settings.idleTimeoutMs);
  return Clock::now() + std::chrono::milliseconds(shared.settings.idleTimeoutMs);
}

// One request after the other until the session ends.
void serveRequests(Shared &shared, Client &client) {
  std::string request;
  for (;;) {
    std::string late;
    Next next = awaitRequest(shared, client, nextDeadline(shared, client, &late));
    if (next == Next::kLate) {
      refuse(shared, client, client.user.empty() ? "connect" : "session", late);
      client.ending = "idle-timeout";
    }
    if (next != Next::kRequest)
      return;
    std::string why;
    SocketStatus read = readRequest(shared, client, &request, &why);
    if (read != SocketStatus::kOk) {
      // The stream cannot be followed past a refused request: say why, end.
      if (!why.empty())
        refuse(shared, client, "request", why);
      return;
    }
    size_t size = request.size();
    bool open = serveRequest(shared, client, request);
    // A logon request holds the password: it is not kept, and no request's
    // buffer outlives its serving (on a path where serveRequest kept it).
    if (!request.empty() && static_cast<uint8_t>(request[5]) == kWireLogon)
      WireWipe(&request);
    std::string().swap(request);
    // The allocator keeps what a thread freed for the thread's next use;
    // the memory of a large request or reply is handed back, so that a
    // session idle after one does not hold it.
    if (std::max(size, client.replied) >= kTrimAfter)
      malloc_trim(0);
    if (!open)
      return;
  }
}

// Gives the connection's place back for a new client at once, then ends
// its session.
void endClient(Shared &shared, Client &client) {
  {
    std::lock_guard<std::mutex> guard(shared.clientsLock);
    shared.sockets.erase(client.id);
    --shared.clients;
  }
  // Closed only once out of the list that a stop cuts, so that the stop
  // never reaches a new connection given the same number.
  SocketClose(client.socket);
  SimSystemDisconnect(*shared.system, client.id);
  // A session that ends without its logoff (the client went away, or the
  // server stops) gets the logoff line all the same.
  if (!client.user.empty() && !client.closed)
    logLine(shared, client.peer, client.user, "logoff",
            shared.stop.load() ? "server-stop" : client.ending, 0);
}

void serveClient(Shared &shared, SocketHandle socket, std::string peer, uint32_t id) {
  Client client;
  client.socket = socket;
  client.peer = std::move(peer);
  client.id = id;
  try {
    serveRequests(shared, client);
  } catch (const std::bad_alloc &) {
    // A request or reply larger than the memory left: this client is
    // refused, every other one goes on.
    logLine(shared, client.peer, client.user, "request", "refused: out of memory", 0);
  }
  endClient(shared, client);
  std::lock_guard<std::mutex> guard(shared.clientsLock);
  --shared.threads;
  shared.clientsDone.notify_all();
}

// Takes a place for a new client; false when every place is taken.
bool admit(Shared &shared, SocketHandle client, uint32_t *id) {
  std::lock_guard<std::mutex> guard(shared.clientsLock);
  if (shared.clients >= shared.settings.maxClients)
    return false;
  uint32_t next = SimSystemConnect(*shared.system); // first: they may run out of memory
  try {
    shared.sockets[next] = client;
  } catch (const std::bad_alloc &) {
    SimSystemDisconnect(*shared.system, next);
    throw;
  }
  *id = next;
  ++shared.clients;
  ++shared.threads;
  return true;
}

// Gives back the place of a client whose thread did not start.
void unadmit(Shared &shared, uint32_t id) {
  SimSystemDisconnect(*shared.system, id);
  std::lock_guard<std::mutex> guard(shared.clientsLock);
  shared.sockets.erase(id);
  --shared.clients;
  --shared.threads;
}

// Starts the thread of an admitted client; a thread that cannot be started
// (no memory, a process limit) turns that client away.
void start(Shared &shared, SocketHandle client, const std::string &peer, uint32_t id) {
  try {
    std::thread(serveClient, std::ref(shared), client, peer, id).detach();
  } catch (const std::system_error &) {
    unadmit(shared, id);
    SocketClose(client);
    logLine(shared, peer, "", "connect", "refused: cannot start a thread", 0);
  } catch (const std::bad_alloc &) {
    unadmit(shared, id);
    SocketClose(client);
    logLine(shared, peer, "", "connect", "refused: out of memory", 0);
  }
}

// Accepts one client, if one comes within the poll, and starts serving it;
// *client is the connection while it is the caller's to close.
void acceptOne(Shared &shared, SocketHandle listener, SocketHandle *client) {
  std::string peer;
  if (SocketAccept(listener, kPollMs, client, &peer) != SocketStatus::kOk)
    return;
  uint32_t id = 0;
  if (!admit(shared, *client, &id)) {
    logLine(shared, peer, "", "connect", "refused: too many clients", 0);
    SocketClose(*client);
  } else {
    start(shared, *client, peer, id);
  }
  *client = kNoSocket;
}

void accept(Shared &shared, SocketHandle listener) {
  while (!shared.stop.load()) {
    SocketHandle client = kNoSocket;
    try {
      acceptOne(shared, listener, &client);
    } catch (const std::bad_alloc &) {
      SocketClose(client);
    }
  }
}

// Waits for every client thread: a grace for running calls and their
// replies, then every connection still open is cut, so that a client that
// does not read its reply cannot hold the stop.
void awaitClients(Shared &shared) {
  std::unique_lock<std::mutex> guard(shared.clientsLock);
  auto none = [&] { return shared.threads == 0; };
  auto grace = std::chrono::milliseconds(shared.settings.stopGraceMs);
  if (shared.clientsDone.wait_for(guard, grace, none))
    return;
  for (const auto &open : shared.sockets)
    SocketShutdown(open.second);
  shared.clientsDone.wait(guard, none);
}

// The work processes, each with its own connection to the system's
// database.
bool openWorkProcesses(Shared &shared, std::string *error) {
  unsigned count = TcpServerWorkProcesses(shared.settings.workProcesses);
  for (unsigned i = 0; i < count; ++i) {
    shared.workDbs.push_back(std::make_unique<SimDb>());
    if (!SimSystemOpenWorkDb(*shared.system, shared.workDbs.back().get(), error))
      return false;
  }
  shared.freeWork.reserve(count);
  for (unsigned i = count; i > 0; --i)
    shared.freeWork.push_back(i - 1);
  shared.work = std::make_unique<TurnQueue>(count);
  return true;
}

} // namespace

unsigned TcpServerWorkProcesses(unsigned asked) {
  return asked != 0 ? asked : std::max(2u, std::thread::hardware_concurrency());
}

bool TcpServerRun(const TcpServerSettings &settings, const std::atomic<bool> &stop,
                  std::string *error) {
  Shared shared(settings, stop);
  shared.system = SimSystemAttach(settings.file, error);
  if (!shared.system || !openWorkProcesses(shared, error))
    return false;
  SocketHandle listener = kNoSocket;
  if (!SocketListen(settings.address, settings.port, &listener, error))
    return false;
  if (settings.announce != nullptr) {
    std::fprintf(settings.announce, "vortel-sim: serving %s on %s:%u with %zu work processes\n",
                 settings.file.empty() ? "the in-memory demo system" : settings.file.c_str(),
                 settings.address.c_str(), static_cast<unsigned>(SocketLocalPort(listener)),
                 shared.workDbs.size());
    std::fflush(settings.announce);
  }
  if (settings.onListening)
    settings.onListening(SocketLocalPort(listener));
  accept(shared, listener);
  SocketClose(listener);
  awaitClients(shared);
  return true;
}
