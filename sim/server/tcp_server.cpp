// TcpServer: an accept loop and one thread per client connection.
#include "sim/server/tcp_server.h"

#include "wire/wire.h"
#include "sim/engine/server.h"
#include "sim/engine/system.h"
#include "wire/socket.h"

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// How often a waiting thread looks at the stop flag.
constexpr int kPollMs = 200;
// How long the rest of a request may take once its first byte is there.
constexpr int kRequestMs = 60000;

struct Shared {
  const TcpServerSettings &settings;
  const std::atomic<bool> &stop;
  std::shared_ptr<SimSystem> system;
  std::mutex systemLock; // one request at a time against the system
  std::mutex logLock;
  std::mutex clientsLock;
  std::condition_variable clientsDone;
  uint32_t clients = 0;
  uint32_t nextId = 1;
};

std::string timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

void logLine(Shared &shared, const std::string &peer, const std::string &user,
             const std::string &what, const std::string &result, double ms) {
  if (shared.settings.log == nullptr)
    return;
  std::lock_guard<std::mutex> guard(shared.logLock);
  std::fprintf(shared.settings.log, "%s %s %s %s %s %.1f ms\n", timestamp().c_str(), peer.c_str(),
               user.empty() ? "-" : user.c_str(), what.c_str(), result.c_str(), ms);
  std::fflush(shared.settings.log);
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
  return key.empty() ? word : std::string(word) + " " + key;
}

// What a request asks for, as the log names it.
std::string whatOf(std::string_view request) {
  switch (static_cast<uint8_t>(request[5])) {
  case kWireLogon:
    return "logon";
  case kWireCall:
    return "call " + itemText(request, kTagFunction);
  case kWireClose:
    return "logoff";
  default:
    return "request";
  }
}

// The user a connection is logged on as ("" before a logon).
std::string userOf(Shared &shared, uint32_t id) {
  auto it = shared.system->connections.find(id);
  return it != shared.system->connections.end() && it->second.loggedOn ? it->second.logon.user
                                                                        : std::string();
}

// Serves one request; false when the session is over: a logoff (*closed
// set), a reply that cannot be sent, or the system gone.
bool serveRequest(Shared &shared, SocketHandle socket, uint32_t id, const std::string &peer,
                  const std::string &request, std::string *user, bool *closed) {
  auto start = std::chrono::steady_clock::now();
  uint8_t kind = static_cast<uint8_t>(request[5]);
  WirePieces reply;
  bool served;
  {
    std::lock_guard<std::mutex> guard(shared.systemLock);
    served = SimSystemServe(*shared.system, id, request, &reply);
    if (kind == kWireLogon)
      *user = userOf(shared, id);
  }
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                  .count();
  if (!served)
    return false;
  std::string who = kind == kWireLogon && user->empty() ? itemText(request, kTagUser) : *user;
  // Status and key lead the reply, so its first piece holds them.
  logLine(shared, peer, who, whatOf(request), resultOf(reply.front()), ms);
  *closed = kind == kWireClose;
  for (; !reply.empty(); reply.pop_front())
    if (!SocketWrite(socket, reply.front().data(), reply.front().size()))
      return false;
  return !*closed;
}

void serveClient(Shared &shared, SocketHandle socket, std::string peer, uint32_t id) {
  std::string user;
  std::string request;
  bool open = true;
  bool closed = false;
  while (open && !shared.stop.load()) {
    SocketStatus ready = SocketWait(socket, kPollMs);
    if (ready == SocketStatus::kTimeout)
      continue;
    std::string why;
    SocketStatus read = ready == SocketStatus::kOk
                            ? SocketReadMessage(socket, shared.settings.maxRequest, kRequestMs,
                                                &request, &why)
                            : ready;
    if (read == SocketStatus::kOk) {
      open = serveRequest(shared, socket, id, peer, request, &user, &closed);
      // A logon request holds the password: it is not kept until the next
      // request replaces it.
      if (static_cast<uint8_t>(request[5]) == kWireLogon)
        WireWipe(&request);
      continue;
    }
    if (!why.empty()) {
      // The stream cannot be followed past a refused header: say why, end.
      std::string refusal = WireEncodeReply({kWireFailure, kWireProtocolKey, why, {}, {}});
      SocketWrite(socket, refusal.data(), refusal.size());
      logLine(shared, peer, user, "request", "refused: " + why, 0);
    }
    open = false;
  }
  {
    std::lock_guard<std::mutex> guard(shared.systemLock);
    SimSystemDisconnect(*shared.system, id);
  }
  SocketClose(socket);
  // A session that ends without its logoff (the client went away, or the
  // server stops) gets the logoff line all the same.
  if (!user.empty() && !closed)
    logLine(shared, peer, user, "logoff", shared.stop.load() ? "server-stop" : "connection-lost", 0);
  std::lock_guard<std::mutex> guard(shared.clientsLock);
  --shared.clients;
  shared.clientsDone.notify_all();
}

void accept(Shared &shared, SocketHandle listener) {
  while (!shared.stop.load()) {
    SocketHandle client = kNoSocket;
    std::string peer;
    if (SocketAccept(listener, kPollMs, &client, &peer) != SocketStatus::kOk)
      continue;
    std::unique_lock<std::mutex> guard(shared.clientsLock);
    if (shared.clients >= shared.settings.maxClients) {
      guard.unlock();
      logLine(shared, peer, "", "connect", "refused: too many clients", 0);
      SocketClose(client);
      continue;
    }
    ++shared.clients;
    uint32_t id = shared.nextId++;
    guard.unlock();
    std::thread(serveClient, std::ref(shared), client, std::move(peer), id).detach();
  }
}

} // namespace

bool TcpServerRun(const TcpServerSettings &settings, const std::atomic<bool> &stop,
                  std::string *error) {
  Shared shared{settings, stop, nullptr, {}, {}, {}, {}, 0, 1};
  shared.system = SimSystemAttach(settings.file, error);
  if (!shared.system)
    return false;
  SocketHandle listener = kNoSocket;
  if (!SocketListen(settings.address, settings.port, &listener, error))
    return false;
  if (settings.announce != nullptr) {
    std::fprintf(settings.announce, "vortel-sim: serving %s on %s:%u\n",
                 settings.file.empty() ? "the in-memory demo system" : settings.file.c_str(),
                 settings.address.c_str(), static_cast<unsigned>(SocketLocalPort(listener)));
    std::fflush(settings.announce);
  }
  if (settings.onListening)
    settings.onListening(SocketLocalPort(listener));
  accept(shared, listener);
  SocketClose(listener);
  std::unique_lock<std::mutex> guard(shared.clientsLock);
  shared.clientsDone.wait(guard, [&] { return shared.clients == 0; });
  return true;
}
