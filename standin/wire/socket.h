// Socket: the platform's TCP calls, for the RFC library's TCP transport and
// the simulated system's server. Every network call of the platform lives in
// socket.cpp, so that a port to another platform changes one file.
//
// Reads and waits are bounded by a time-out in milliseconds; a time-out of
// 0 or less waits without a bound. A message is read with its size checked
// against a limit before its body is read, and the body grows only as bytes
// arrive, so a peer that announces a large message and sends nothing costs
// nothing.
//
// Owns: nothing; the caller owns each handle and closes it with SocketClose.
#ifndef VORTEL_WIRE_SOCKET_H
#define VORTEL_WIRE_SOCKET_H

#include <cstddef>
#include <cstdint>
#include <string>

using SocketHandle = intptr_t;
constexpr SocketHandle kNoSocket = -1;

enum class SocketStatus {
  kOk,
  kClosed,  // the peer closed the connection (nothing of a message read)
  kTimeout, // nothing arrived within the time-out
  kError,   // the connection failed, or the peer broke off a message
};

// Connects to host:port within timeoutMs. false with *why set: refused,
// unknown host, time-out (the message names host and port).
bool SocketConnect(const std::string &host, uint16_t port, int timeoutMs, SocketHandle *socket,
                   std::string *why);

// Listens on address:port (address "" or "0.0.0.0" for every interface of
// IPv4, "::" for IPv6), with the longest queue of connections not yet
// accepted that the platform allows (SOMAXCONN). false with *why set.
bool SocketListen(const std::string &address, uint16_t port, SocketHandle *listener,
                  std::string *why);

// The port a listener is bound to (after listening on port 0).
uint16_t SocketLocalPort(SocketHandle listener);

// Waits up to timeoutMs for a client: kOk with *client and *peer
// ("address:port") set, kTimeout, or kError.
SocketStatus SocketAccept(SocketHandle listener, int timeoutMs, SocketHandle *client,
                          std::string *peer);

// Waits up to timeoutMs until bytes (or the end) can be read.
SocketStatus SocketWait(SocketHandle socket, int timeoutMs);

// Reads exactly size bytes, each wait bounded by timeoutMs. kClosed only
// when the peer closed before the first byte.
SocketStatus SocketRead(SocketHandle socket, char *buffer, size_t size, int timeoutMs);

// Reads what has arrived, at least 1 and at most size bytes, waiting up to
// timeoutMs for the first: kOk with *got set, kClosed when the peer has
// closed, kTimeout or kError.
SocketStatus SocketReadSome(SocketHandle socket, char *buffer, size_t size, int timeoutMs,
                            size_t *got);

// Writes all size bytes. false when the connection failed.
bool SocketWrite(SocketHandle socket, const char *data, size_t size);

// Writes all size bytes, each wait for the peer to take more bounded by
// waitMs and, when totalMs is not negative, the whole write by totalMs, so
// that a peer that stops reading, or takes the bytes ever so slowly, cannot
// hold the writer: kOk, kTimeout when a bound ran out (part of the bytes
// may have gone: the connection is no use for messages any more), or kError.
SocketStatus SocketWriteWithin(SocketHandle socket, const char *data, size_t size, int waitMs,
                               int totalMs);

// Reads one whole message (header and body) into *message. Its body length
// is checked against maxBody before any of the body is read; *why says what
// was wrong for kError.
SocketStatus SocketReadMessage(SocketHandle socket, uint32_t maxBody, int timeoutMs,
                               std::string *message, std::string *why);

// Stops reading and writing on socket: a thread blocked on it returns.
void SocketShutdown(SocketHandle socket);

// Ends sending on socket (the peer reads the end of the stream); reading
// goes on.
void SocketShutdownSending(SocketHandle socket);

void SocketClose(SocketHandle socket);

#endif
