// MessageProxy: a loopback TCP proxy between one client and a served system
// that forwards whole messages, for tests that break a session off at a
// chosen call: the client connects to the proxy's system number, the proxy
// to the server's.
//
// Before it forwards the first call of the function module it watches, the
// proxy runs `before` (which may reach the server directly, say to let
// another session commit first). With dropReply it then forwards that call,
// reads the server's reply and breaks the connection off instead of passing
// the reply on: the server has carried the call out, and the client cannot
// know it. Every wait is bounded (kMessageProxyWaitMs).
//
// Owns: its listening socket and its thread, both ended on destruction;
// `before` runs on that thread.
#ifndef VORTEL_TESTS_SUPPORT_MESSAGE_PROXY_H
#define VORTEL_TESTS_SUPPORT_MESSAGE_PROXY_H

#include "wire/socket.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

constexpr int kMessageProxyWaitMs = 30000;

// Listens on 127.0.0.1 at a free port of the system numbers' range (3300 +
// NN, NN from 00 to 99), the first free one from a start that differs
// between processes. false with *why set when none is free.
bool ListenOnSystemPort(SocketHandle *listener, uint16_t *port, std::string *why);

// The connection entries that reach a system number's port.
std::string SystemPortEntries(uint16_t port);

class MessageProxy {
public:
  // upstreamPort: the server's port; function: the module watched (upper case).
  MessageProxy(uint16_t upstreamPort, std::string function, bool dropReply,
               std::function<void()> before = {});
  ~MessageProxy();
  MessageProxy(const MessageProxy &) = delete;
  MessageProxy &operator=(const MessageProxy &) = delete;

  // False when no port could be had (Why tells).
  bool Listening() const { return listener_ != kNoSocket; }
  const std::string &Why() const { return why_; }
  // "ASHOST=127.0.0.1 SYSNR=nn" for the proxy.
  std::string Entries() const { return SystemPortEntries(port_); }
  // Whether the watched call came by (and was forwarded).
  bool Watched() const { return watched_; }

private:
  void serve();
  void forward(SocketHandle client, SocketHandle upstream);
  bool isWatchedCall(const std::string &request) const;

  uint16_t upstreamPort_;
  std::string function_;
  bool dropReply_;
  std::function<void()> before_;
  std::string why_;
  uint16_t port_ = 0;
  SocketHandle listener_ = kNoSocket;
  std::atomic<bool> done_{false};
  std::atomic<bool> watched_{false};
  std::thread thread_;
};

#endif
