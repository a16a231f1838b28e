// MessageProxy: a loopback port between one client and a served system
// that forwards whole messages, and cuts the client's connection at a
// chosen request: before forwarding it, after forwarding it and half of its
// reply, or after the server has answered it in full (the server carried
// the request out; the client never hears of it). Tests of lost
// connections, killed servers and lost commit answers put it between a
// command and the server.
//
// Owns: its listener, the thread serving the one client and both of that
// client's connections; all are closed and joined on destruction. cutAt and
// atCut run on that thread.
#ifndef VORTEL_TESTS_SUPPORT_MESSAGE_PROXY_H
#define VORTEL_TESTS_SUPPORT_MESSAGE_PROXY_H

#include "wire/socket.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

// The bound of each wait of the proxy on either side.
constexpr int kMessageProxyWaitMs = 30000;

class MessageProxy {
public:
  enum class Cut {
    kNone,          // forward the request and its reply
    kBeforeRequest, // forward nothing of the request
    kInsideReply,   // forward the request and the first half of its reply
    kAfterReply,    // forward the request, read its whole reply, pass on none
  };

  // Listens on a free port 3300 + NN and forwards to serverPort. cutAt is
  // asked, before each request is forwarded, with its number (1 = the
  // logon) and its bytes, whether and where to cut; it may do work of its
  // own first (another session's, say). atCut runs at the cut, before the
  // client's connection closes.
  using CutAt = std::function<Cut(int number, const std::string &request)>;
  MessageProxy(uint16_t serverPort, CutAt cutAt, std::function<void()> atCut = {});
  ~MessageProxy();
  MessageProxy(const MessageProxy &) = delete;
  MessageProxy &operator=(const MessageProxy &) = delete;

  // The connection entries that reach the proxy, and its "host:port".
  std::string Entries() const;
  std::string Where() const { return "127.0.0.1:" + std::to_string(port_); }

  // After the first client's connection ends, clients that connect later
  // (a command opening a lost connection again) are forwarded one after
  // the other without a cut. Call before the first client connects.
  void ForwardLaterClients() { later_ = true; }

private:
  void serve();
  void forward(SocketHandle client, SocketHandle upstream, bool cuts);
  bool serveClient(bool cuts);
  void cut();

  uint16_t serverPort_;
  CutAt cutAt_;
  std::function<void()> atCut_;
  uint16_t port_ = 0;
  SocketHandle listener_ = kNoSocket;
  std::atomic<bool> done_{false};
  std::atomic<bool> later_{false};
  std::thread thread_;
};

// Whether request is the call of the function module named function.
bool MessageProxyIsCall(const std::string &request, std::string_view function);

// Runs run through a proxy that cuts the connection before request 1, then
// through one that cuts it before request 2, and so on, until run says that
// the cut did not harm it (true: it came after every request that
// matters), or after most runs. The number of the first harmless cut;
// most + 1 when none was.
int MessageProxyCutEach(uint16_t serverPort, int most, const std::function<bool(const MessageProxy &)> &run);

#endif
