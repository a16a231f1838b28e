// Socket: POSIX sockets with poll() for every bounded wait.
#include "wire/socket.h"

#include "wire/wire.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace {

std::string endpoint(const std::string &host, uint16_t port) {
  return host.find(':') != std::string::npos ? "[" + host + "]:" + std::to_string(port)
                                             : host + ":" + std::to_string(port);
}

// Waits for events on fd; kOk, kTimeout or kError. Retries on EINTR with
// the time that is left.
SocketStatus waitFor(int fd, short events, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int wait = -1;
    if (timeoutMs > 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      wait = static_cast<int>(std::max<long long>(0, left.count()));
    }
    pollfd p{fd, events, 0};
    int n = ::poll(&p, 1, wait);
    if (n > 0)
      return SocketStatus::kOk;
    if (n == 0)
      return SocketStatus::kTimeout;
    if (errno != EINTR)
      return SocketStatus::kError;
  }
}

void setNoDelay(int fd) {
  int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// One non-blocking connect to one address, finished within timeoutMs.
int connectOne(const addrinfo *a, int timeoutMs, int *error) {
  int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
  if (fd < 0) {
    *error = errno;
    return -1;
  }
  int flags = ::fcntl(fd, F_GETFL, 0);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
  if (rc != 0 && errno == EINPROGRESS) {
    SocketStatus waited = waitFor(fd, POLLOUT, timeoutMs);
    if (waited == SocketStatus::kTimeout) {
      *error = ETIMEDOUT;
      ::close(fd);
      return -1;
    }
    socklen_t length = sizeof *error;
    *error = 0;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, error, &length);
    rc = *error == 0 ? 0 : -1;
  } else if (rc != 0) {
    *error = errno;
  }
  if (rc != 0) {
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, flags);
  setNoDelay(fd);
  return fd;
}

std::string describeConnectError(int error, const std::string &where) {
  switch (error) {
  case ECONNREFUSED:
    return "Connection to " + where + " refused (no server listens there)";
  case ETIMEDOUT:
    return "No connection to " + where + " within the connect time-out";
  default:
    return "Cannot connect to " + where + ": " + std::strerror(error);
  }
}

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

} // namespace

bool SocketConnect(const std::string &host, uint16_t port, int timeoutMs, SocketHandle *socket,
                   std::string *why) {
  std::string where = endpoint(host, port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo *found = nullptr;
  int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (rc != 0) {
    *why = "Cannot resolve host " + host + " (" + ::gai_strerror(rc) + ")";
    return false;
  }
  int error = ECONNREFUSED;
  int fd = -1;
  for (const addrinfo *a = found; a != nullptr && fd < 0; a = a->ai_next)
    fd = connectOne(a, timeoutMs, &error);
  ::freeaddrinfo(found);
  if (fd < 0) {
    *why = describeConnectError(error, where);
    return false;
  }
  *socket = fd;
  return true;
}

bool SocketListen(const std::string &address, uint16_t port, SocketHandle *listener,
                  std::string *why) {
  std::string where = endpoint(address.empty() ? "0.0.0.0" : address, port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST;
  addrinfo *found = nullptr;
  int rc = ::getaddrinfo(address.empty() ? nullptr : address.c_str(),
                         std::to_string(port).c_str(), &hints, &found);
  if (rc != 0) {
    *why = "Cannot listen on " + where + ": not a numeric address";
    return false;
  }
  int fd = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
  int on = 1;
  bool ok = fd >= 0 && ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
            ::bind(fd, found->ai_addr, found->ai_addrlen) == 0 && ::listen(fd, 128) == 0;
  int error = errno;
  ::freeaddrinfo(found);
  if (!ok) {
    if (fd >= 0)
      ::close(fd);
    *why = "Cannot listen on " + where + ": " + std::strerror(error);
    return false;
  }
  *listener = fd;
  return true;
}

uint16_t SocketLocalPort(SocketHandle listener) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getsockname(static_cast<int>(listener), reinterpret_cast<sockaddr *>(&address),
                    &length) != 0)
    return 0;
  if (address.ss_family == AF_INET6)
    return ntohs(reinterpret_cast<sockaddr_in6 *>(&address)->sin6_port);
  return ntohs(reinterpret_cast<sockaddr_in *>(&address)->sin_port);
}

SocketStatus SocketAccept(SocketHandle listener, int timeoutMs, SocketHandle *client,
                          std::string *peer) {
  SocketStatus ready = waitFor(static_cast<int>(listener), POLLIN, timeoutMs);
  if (ready != SocketStatus::kOk)
    return ready;
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  int fd = ::accept4(static_cast<int>(listener), reinterpret_cast<sockaddr *>(&address), &length,
                     SOCK_CLOEXEC);
  if (fd < 0)
    return errno == EINTR || errno == EAGAIN || errno == ECONNABORTED ? SocketStatus::kTimeout
                                                                      : SocketStatus::kError;
  setNoDelay(fd);
  *client = fd;
  *peer = peerName(address);
  return SocketStatus::kOk;
}

SocketStatus SocketWait(SocketHandle socket, int timeoutMs) {
  return waitFor(static_cast<int>(socket), POLLIN, timeoutMs);
}

SocketStatus SocketReadSome(SocketHandle socket, char *buffer, size_t size, int timeoutMs,
                            size_t *got) {
  for (;;) {
    SocketStatus ready = waitFor(static_cast<int>(socket), POLLIN, timeoutMs);
    if (ready != SocketStatus::kOk)
      return ready;
    ssize_t n = ::recv(static_cast<int>(socket), buffer, size, 0);
    if (n > 0) {
      *got = static_cast<size_t>(n);
      return SocketStatus::kOk;
    }
    if (n < 0 && errno == EINTR)
      continue;
    return n == 0 ? SocketStatus::kClosed : SocketStatus::kError;
  }
}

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

bool SocketWrite(SocketHandle socket, const char *data, size_t size) {
  while (size > 0) {
    ssize_t n = ::send(static_cast<int>(socket), data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

SocketStatus SocketReadMessage(SocketHandle socket, uint32_t maxBody, int timeoutMs,
                               std::string *message, std::string *why) {
  char header[kWireHeaderSize];
  SocketStatus status = SocketRead(socket, header, sizeof header, timeoutMs);
  if (status != SocketStatus::kOk)
    return status;
  uint32_t length = 0;
  if (!WireCheckHeader(std::string_view(header, sizeof header), maxBody, &length, why))
    return SocketStatus::kError;
  // The body grows by what has arrived, never by what the header claims.
  constexpr size_t kChunk = 1 << 20;
  message->assign(header, sizeof header);
  size_t left = length;
  while (left > 0) {
    size_t piece = std::min(left, kChunk);
    size_t at = message->size();
    message->resize(at + piece);
    status = SocketRead(socket, &(*message)[at], piece, timeoutMs);
    if (status != SocketStatus::kOk) {
      *why = status == SocketStatus::kTimeout ? "The message stopped arriving"
                                              : "The connection broke off inside a message";
      return status == SocketStatus::kTimeout ? SocketStatus::kTimeout : SocketStatus::kError;
    }
    left -= piece;
  }
  return SocketStatus::kOk;
}

void SocketShutdown(SocketHandle socket) {
  if (socket != kNoSocket)
    ::shutdown(static_cast<int>(socket), SHUT_RDWR);
}

void SocketClose(SocketHandle socket) {
  if (socket != kNoSocket)
    ::close(static_cast<int>(socket));
}
