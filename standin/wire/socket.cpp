// Socket: POSIX sockets with poll() for every bounded wait; on Windows,
// Winsock with select(). The differences between the two stay in the first
// section of this file; everything after it is written once.
#include "wire/socket.h"

#include "wire/wire.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <mutex>

namespace {

#ifdef _WIN32

using Native = SOCKET;
using IoLength = int;
using AddressLength = int;
// The Winsock values that the shared code compares and passes. kReadable and kWritable are this
// file's own bits for waitOnce, and a connect in progress shows as WSAEWOULDBLOCK, so kInProgress
// and kAgain are the same value.
constexpr Native kBad = INVALID_SOCKET;
constexpr int kInterrupted = WSAEINTR;
constexpr int kInProgress = WSAEWOULDBLOCK;
constexpr int kRefused = WSAECONNREFUSED;
constexpr int kTimedOut = WSAETIMEDOUT;
constexpr int kAgain = WSAEWOULDBLOCK;
constexpr int kAborted = WSAECONNABORTED;
constexpr int kShutBoth = SD_BOTH;
constexpr int kShutSending = SD_SEND;
constexpr int kSendFlags = 0;
constexpr short kReadable = 1;
constexpr short kWritable = 2;

// Winsock is started once per process, before the first socket call, and
// stays up until the process ends.
bool startSockets() {
  static std::once_flag once;
  static bool started = false;
  // call_once runs WSAStartup only once, even when first calls come from several threads at the
  // same time. Its result is kept, so after a failure every later call returns false.
  std::call_once(once, [] {
    WSADATA data;
    started = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  });
  return started;
}

int lastError() { return ::WSAGetLastError(); }

std::string errorText(int error) {
  char text[256] = {};
  DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             static_cast<DWORD>(error), 0, text, sizeof text, nullptr);
  // A trailing newline, carriage return or period is trimmed so the text fits inside a longer
  // sentence. When no message is found, the text is "error N".
  while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == '.'))
    text[--n] = '\0';
  return n > 0 ? std::string(text) : "error " + std::to_string(error);
}

Native openSocket(int family, int type, int protocol) { return ::socket(family, type, protocol); }

void closeNative(Native s) { ::closesocket(s); }

void setNonBlocking(Native s, bool on) {
  u_long mode = on ? 1 : 0;
  ::ioctlsocket(s, static_cast<long>(FIONBIO), &mode);
}

// One wait of at most waitMs (-1: no bound): 1 ready, 0 time-out, -1 error.
// A connect that failed shows as an exception, which counts as ready; the
// caller reads the outcome with SO_ERROR.
int waitOnce(Native s, short events, int waitMs) {
  fd_set read, write, failed;
  FD_ZERO(&read);
  FD_ZERO(&write);
  FD_ZERO(&failed);
  if (events & kReadable)
    FD_SET(s, &read);
  if (events & kWritable) {
    FD_SET(s, &write);
    FD_SET(s, &failed);
  }
  // The timeval is only passed when waitMs is 0 or more; a null limit lets select wait without
  // bound.
  timeval limit{waitMs / 1000, (waitMs % 1000) * 1000};
  int n = ::select(0, &read, &write, &failed, waitMs < 0 ? nullptr : &limit);
  return n == SOCKET_ERROR ? -1 : (n > 0 ? 1 : 0);
}

Native acceptNative(Native listener, sockaddr *address, AddressLength *length) {
  return ::accept(listener, address, length);
}

#else

using Native = int;
using IoLength = size_t;
using AddressLength = socklen_t;
// The POSIX values. MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of
// raising SIGPIPE.
constexpr Native kBad = -1;
constexpr int kInterrupted = EINTR;
constexpr int kInProgress = EINPROGRESS;
constexpr int kRefused = ECONNREFUSED;
constexpr int kTimedOut = ETIMEDOUT;
constexpr int kAgain = EAGAIN;
constexpr int kAborted = ECONNABORTED;
constexpr int kShutBoth = SHUT_RDWR;
constexpr int kShutSending = SHUT_WR;
constexpr int kSendFlags = MSG_NOSIGNAL;
constexpr short kReadable = POLLIN;
constexpr short kWritable = POLLOUT;

// Nothing to start before the first socket call.
bool startSockets() { return true; }

int lastError() { return errno; }

std::string errorText(int error) { return std::strerror(error); }

Native openSocket(int family, int type, int protocol) {
  // SOCK_CLOEXEC keeps the socket out of any program that this process executes.
  return ::socket(family, type | SOCK_CLOEXEC, protocol);
}

void closeNative(Native s) { ::close(s); }

void setNonBlocking(Native s, bool on) {
  // The current flags are read first, so only O_NONBLOCK changes.
  int flags = ::fcntl(s, F_GETFL, 0);
  ::fcntl(s, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK);
}

// One wait of at most waitMs (-1: no bound): 1 ready, 0 time-out, -1 error.
int waitOnce(Native s, short events, int waitMs) {
  pollfd p{s, events, 0};
  // poll also reports errors and hang-ups as ready. The read or getsockopt that follows then sees
  // the outcome.
  int n = ::poll(&p, 1, waitMs);
  return n < 0 ? -1 : (n > 0 ? 1 : 0);
}

Native acceptNative(Native listener, sockaddr *address, AddressLength *length) {
  return ::accept4(listener, address, length, SOCK_CLOEXEC);
}

#endif

Native native(SocketHandle handle) { return static_cast<Native>(handle); }

std::string endpoint(const std::string &host, uint16_t port) {
  return host.find(':') != std::string::npos ? "[" + host + "]:" + std::to_string(port)
                                             : host + ":" + std::to_string(port);
}

// Waits for events on s; kOk, kTimeout or kError. Retries on an interrupted
// wait with the time that is left.
SocketStatus waitFor(Native s, short events, int timeoutMs) {
  // The deadline is fixed once, so a wait retried after an interruption gets only the time left. A
  // timeoutMs of 0 or less keeps wait at -1, which means no bound.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int wait = -1;
    if (timeoutMs > 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      // A deadline already passed clamps to 0, so the wait polls once and reports a time-out
      // unless the socket is ready.
      wait = static_cast<int>(std::max<long long>(0, left.count()));
    }
    int n = waitOnce(s, events, wait);
    if (n > 0)
      return SocketStatus::kOk;
    if (n == 0)
      return SocketStatus::kTimeout;
    // Only an interrupted wait is retried; any other failure is kError.
    if (lastError() != kInterrupted)
      return SocketStatus::kError;
  }
}

void setNoDelay(Native s) {
  // TCP_NODELAY sends small requests and replies at once instead of holding them to merge with
  // later data. Its result is not checked.
  int on = 1;
  ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&on), sizeof on);
}

// One non-blocking connect to one address, finished within timeoutMs.
Native connectOne(const addrinfo *a, int timeoutMs, int *error) {
  Native s = openSocket(a->ai_family, a->ai_socktype, a->ai_protocol);
  if (s == kBad) {
    *error = lastError();
    return kBad;
  }
  // Non-blocking, the connect returns at once with the code for "in progress", and waitFor bounds
  // how long it may take.
  setNonBlocking(s, true);
  int rc = ::connect(s, a->ai_addr, static_cast<AddressLength>(a->ai_addrlen));
  int started = rc != 0 ? lastError() : 0;
  if (rc != 0 && started == kInProgress) {
    SocketStatus waited = waitFor(s, kWritable, timeoutMs);
    // Only a time-out is decided here. A failed wait goes on to read SO_ERROR like a finished one.
    if (waited == SocketStatus::kTimeout) {
      *error = kTimedOut;
      closeNative(s);
      return kBad;
    }
    // SO_ERROR holds the connect's outcome: 0 when connected, else the error code that
    // describeConnectError turns into text.
    AddressLength length = sizeof *error;
    *error = 0;
    ::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(error), &length);
    rc = *error == 0 ? 0 : -1;
  } else if (rc != 0) {
    *error = started;
  }
  // Every failed path closes its socket here, so the caller gets a socket only on success.
  if (rc != 0) {
    closeNative(s);
    return kBad;
  }
  // The connected socket goes back to blocking mode; later reads and writes bound their waits with
  // waitFor.
  setNonBlocking(s, false);
  setNoDelay(s);
  return s;
}

std::string describeConnectError(int error, const std::string &where) {
  if (error == kRefused)
    return "Connection to " + where + " refused (no server listens there)";
  if (error == kTimedOut)
    return "No connection to " + where + " within the connect time-out";
  return "Cannot connect to " + where + ": " + errorText(error);
}

// Only IPv4 and IPv6 addresses are decoded; any other family gives "?:0".
std::string peerName(const sockaddr_storage &address) {
  char host[INET6_ADDRSTRLEN] = "?";
  uint16_t port = 0;
  if (address.ss_family == AF_INET) {
    auto *in = reinterpret_cast<const sockaddr_in *>(&address);
    ::inet_ntop(AF_INET, &in->sin_addr, host, sizeof host);
    port = ntohs(in->sin_port);
  } else if (address.ss_family == AF_INET6) {
    auto *in = reinterpret_cast<const sockaddr_in6 *>(&address);
    ::inet_ntop(AF_INET6, &in->sin6_addr, host, sizeof host);
    port = ntohs(in->sin6_port);
  }
  return endpoint(host, port);
}

// One send of what is left of *data (*size bytes), advancing both by what
// went; false when it failed. An interrupted send sends nothing and does not
// fail.
bool sendSome(Native s, const char **data, size_t *size) {
  // The cap of 2^30 bytes keeps the length within the int that Winsock's send takes.
  size_t piece = std::min<size_t>(*size, 1u << 30);
  auto n = ::send(s, *data, static_cast<IoLength>(piece), kSendFlags);
  // An interrupted send returns true without advancing, so the caller's loop sends again. A send
  // of 0 bytes counts as failure, so the loop cannot spin.
  if (n < 0 && lastError() == kInterrupted)
    return true;
  if (n <= 0)
    return false;
  *data += n;
  *size -= static_cast<size_t>(n);
  return true;
}

} // namespace

// Tries the resolved addresses in order until one connects. When all fail, the message reports the
// last address's error.
bool SocketConnect(const std::string &host, uint16_t port, int timeoutMs, SocketHandle *socket,
                   std::string *why) {
  std::string where = endpoint(host, port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo *found = nullptr;
  if (!startSockets()) {
    *why = "Cannot connect to " + where + ": the system's sockets cannot be started";
    return false;
  }
  // Unlike SocketListen, host may be a name, which getaddrinfo resolves.
  int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (rc != 0) {
    *why = "Cannot resolve host " + host + " (" + ::gai_strerror(rc) + ")";
    return false;
  }
  int error = kRefused;
  Native s = kBad;
  for (const addrinfo *a = found; a != nullptr && s == kBad; a = a->ai_next)
    s = connectOne(a, timeoutMs, &error);
  ::freeaddrinfo(found);
  if (s == kBad) {
    *why = describeConnectError(error, where);
    return false;
  }
  *socket = static_cast<SocketHandle>(s);
  return true;
}

// Connections the system may hold for the listener before it accepts
// them: the largest the platform offers (Linux caps it further at
// net.core.somaxconn), so that a burst of connections (clients that
// reconnect again and again) does not fill the queue while the server
// starts a thread, which would drop the connections of other clients until
// their connect time-out ends.
constexpr int kListenBacklog = SOMAXCONN;

// AI_NUMERICHOST makes getaddrinfo refuse any name instead of resolving it. An empty address with
// AI_PASSIVE binds the wildcard address.
bool SocketListen(const std::string &address, uint16_t port, SocketHandle *listener,
                  std::string *why) {
  std::string where = endpoint(address.empty() ? "0.0.0.0" : address, port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST;
  addrinfo *found = nullptr;
  if (!startSockets()) {
    *why = "Cannot listen on " + where + ": the system's sockets cannot be started";
    return false;
  }
  int rc = ::getaddrinfo(address.empty() ? nullptr : address.c_str(),
                         std::to_string(port).c_str(), &hints, &found);
  if (rc != 0) {
    *why = "Cannot listen on " + where + ": not a numeric address";
    return false;
  }
  // Only the first result of getaddrinfo is used.
  Native s = openSocket(found->ai_family, found->ai_socktype, found->ai_protocol);
  int on = 1;
  // The chain stops at the first failing step. SO_REUSEADDR lets a restarted server bind the port
  // while connections of an earlier run linger in TIME_WAIT.
  bool ok = s != kBad &&
            ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char *>(&on), sizeof on) == 0 &&
            ::bind(s, found->ai_addr, static_cast<AddressLength>(found->ai_addrlen)) == 0 &&
            ::listen(s, kListenBacklog) == 0;
  // The error is read before freeaddrinfo, which may change errno.
  int error = lastError();
  ::freeaddrinfo(found);
  if (!ok) {
    if (s != kBad)
      closeNative(s);
    *why = "Cannot listen on " + where + ": " + errorText(error);
    return false;
  }
  *listener = static_cast<SocketHandle>(s);
  return true;
}

// Gives the port actually bound, which is the one the system chose when the port asked was 0.
// Returns 0 when getsockname fails.
uint16_t SocketLocalPort(SocketHandle listener) {
  sockaddr_storage address{};
  AddressLength length = sizeof address;
  if (::getsockname(native(listener), reinterpret_cast<sockaddr *>(&address), &length) != 0)
    return 0;
  if (address.ss_family == AF_INET6)
    return ntohs(reinterpret_cast<sockaddr_in6 *>(&address)->sin6_port);
  return ntohs(reinterpret_cast<sockaddr_in *>(&address)->sin_port);
}

// Waits until the listener is readable, then accepts without blocking the wait.
SocketStatus SocketAccept(SocketHandle listener, int timeoutMs, SocketHandle *client,
                          std::string *peer) {
  SocketStatus ready = waitFor(native(listener), kReadable, timeoutMs);
  if (ready != SocketStatus::kOk)
    return ready;
  sockaddr_storage address{};
  AddressLength length = sizeof address;
  Native s = acceptNative(native(listener), reinterpret_cast<sockaddr *>(&address), &length);
  if (s == kBad) {
    int error = lastError();
    // A connection that went away between the wait and the accept, or an interrupted accept,
    // reports kTimeout. The caller then simply waits again instead of seeing an error.
    return error == kInterrupted || error == kAgain || error == kAborted ? SocketStatus::kTimeout
                                                                        : SocketStatus::kError;
  }
  setNoDelay(s);
  *client = static_cast<SocketHandle>(s);
  *peer = peerName(address);
  return SocketStatus::kOk;
}

// Readable also covers a peer that closed, so the next read returns kClosed.
SocketStatus SocketWait(SocketHandle socket, int timeoutMs) {
  return waitFor(native(socket), kReadable, timeoutMs);
}

SocketStatus SocketReadSome(SocketHandle socket, char *buffer, size_t size, int timeoutMs,
                            size_t *got) {
  // One read takes at most what the platform's length type holds.
  size_t ask = std::min<size_t>(size, 1u << 30);
  for (;;) {
    SocketStatus ready = waitFor(native(socket), kReadable, timeoutMs);
    if (ready != SocketStatus::kOk)
      return ready;
    // recv returning 0 is the peer's orderly close, which gives kClosed. An interrupted recv waits
    // again, with the full timeoutMs.
    auto n = ::recv(native(socket), buffer, static_cast<IoLength>(ask), 0);
    if (n > 0) {
      *got = static_cast<size_t>(n);
      return SocketStatus::kOk;
    }
    if (n < 0 && lastError() == kInterrupted)
      continue;
    return n == 0 ? SocketStatus::kClosed : SocketStatus::kError;
  }
}

// Each piece gets its own timeoutMs, so the whole read can take longer. A close before the first
// byte is kClosed, the clean end between messages; a close after some bytes is kError.
SocketStatus SocketRead(SocketHandle socket, char *buffer, size_t size, int timeoutMs) {
  size_t done = 0;
  while (done < size) {
    size_t got = 0;
    SocketStatus status = SocketReadSome(socket, buffer + done, size - done, timeoutMs, &got);
    if (status == SocketStatus::kClosed && done > 0)
      return SocketStatus::kError;
    if (status != SocketStatus::kOk)
      return status;
    done += got;
  }
  return SocketStatus::kOk;
}

// Blocks until every byte went, with no time bound, and returns false on the first failed send.
bool SocketWrite(SocketHandle socket, const char *data, size_t size) {
  while (size > 0)
    if (!sendSome(native(socket), &data, &size))
      return false;
  return true;
}

// waitMs bounds each wait for room and totalMs bounds the whole write; a negative totalMs sets no
// total bound. For waitMs 5000 and totalMs 12000, each wait lasts at most 5000 ms, and the last
// one only what remains of the 12000.
SocketStatus SocketWriteWithin(SocketHandle socket, const char *data, size_t size, int waitMs,
                               int totalMs) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(totalMs < 0 ? 0 : totalMs);
  // Without blocking, a send takes what fits into the system's buffer and
  // the wait for room is the bounded one.
  Native s = native(socket);
  // The socket returns to blocking mode on every path, including the break on the deadline.
  setNonBlocking(s, true);
  SocketStatus status = SocketStatus::kOk;
  while (size > 0 && status == SocketStatus::kOk) {
    int wait = waitMs;
    if (totalMs >= 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) {
        status = SocketStatus::kTimeout;
        break;
      }
      wait = std::min<int>(wait, static_cast<int>(left.count()));
    }
    size_t piece = std::min<size_t>(size, 1u << 30);
    auto n = ::send(s, data, static_cast<IoLength>(piece), kSendFlags);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
      continue;
    }
    // A send of 0 bytes leaves error at 0, which is not kAgain, so the write ends with kError.
    int error = n < 0 ? lastError() : 0;
    if (error == kInterrupted)
      continue;
    // When the buffer is full, the write waits for room. If that wait times out, the write ends
    // with kTimeout.
    status = error == kAgain ? waitFor(s, kWritable, wait) : SocketStatus::kError;
  }
  setNonBlocking(s, false);
  return status;
}

SocketStatus SocketReadMessage(SocketHandle socket, uint32_t maxBody, int timeoutMs,
                               std::string *message, std::string *why) {
  char header[kWireHeaderSize];
  // The fixed header comes first; WireCheckHeader checks it against maxBody and gives the body's
  // length.
  SocketStatus status = SocketRead(socket, header, sizeof header, timeoutMs);
  if (status != SocketStatus::kOk)
    return status;
  uint32_t length = 0;
  if (!WireCheckHeader(std::string_view(header, sizeof header), maxBody, &length, why))
    return SocketStatus::kError;
  // The body grows by what has arrived, never by what the header claims.
  constexpr size_t kChunk = 1 << 20;
  // The message keeps its header, followed by the body.
  message->assign(header, sizeof header);
  size_t left = length;
  while (left > 0) {
    // The buffer grows in steps of 1 MiB as bytes arrive. A header claiming 200 MiB followed by 10
    // bytes holds at most 1 MiB of extra buffer before the time-out or close ends the read.
    size_t piece = std::min(left, kChunk);
    size_t at = message->size();
    message->resize(at + piece);
    status = SocketRead(socket, &(*message)[at], piece, timeoutMs);
    if (status != SocketStatus::kOk) {
      *why = status == SocketStatus::kTimeout ? "The message stopped arriving"
                                              : "The connection broke off inside a message";
      // A close in the middle of the body is kError, not kClosed.
      return status == SocketStatus::kTimeout ? SocketStatus::kTimeout : SocketStatus::kError;
    }
    left -= piece;
  }
  return SocketStatus::kOk;
}

void SocketShutdown(SocketHandle socket) {
  // Shutting down both directions ends the connection, and a read blocked on it sees the end. The
  // handle itself stays open until SocketClose.
  if (socket != kNoSocket)
    ::shutdown(native(socket), kShutBoth);
}

void SocketShutdownSending(SocketHandle socket) {
  // A half-close: the peer reads end-of-stream after everything sent, while this side can still
  // read.
  if (socket != kNoSocket)
    ::shutdown(native(socket), kShutSending);
}

void SocketClose(SocketHandle socket) {
  // kNoSocket is ignored, so a handle never set can be closed without a check.
  if (socket != kNoSocket)
    closeNative(native(socket));
}
