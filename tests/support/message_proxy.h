// MessageProxy: a loopback port between one client and a server that
// forwards whole messages, and cuts the client's connection at a chosen
// request: before forwarding it, or after forwarding it and half of its
// reply. Tests of lost connections and killed servers put it between a
// command and the server.
//
// Owns: its listener, the thread serving the one client and both of that
// client's connections; all are closed and joined on destruction.
#ifndef VORTEL_TESTS_SUPPORT_MESSAGE_PROXY_H
#define VORTEL_TESTS_SUPPORT_MESSAGE_PROXY_H

#include "wire/socket.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

class MessageProxy {
public:
  enum class Cut {
    kNone,          // forward the request and its reply
    kBeforeRequest, // forward nothing of the request
    kInsideReply,   // forward the request and the first half of its reply
  };

  // Listens on a free port 3300 + NN; forwards to serverPort. cutAt says
  // for each request number (1 = the logon) whether and where to cut;
  // atCut runs at the cut, before the client's connection closes.
  MessageProxy(uint16_t serverPort, std::function<Cut(int)> cutAt, std::function<void()> atCut);
  ~MessageProxy();
  MessageProxy(const MessageProxy &) = delete;
  MessageProxy &operator=(const MessageProxy &) = delete;

  // The connection entries that reach the proxy, and its "host:port".
  std::string Entries() const;
  std::string Where() const { return "127.0.0.1:" + std::to_string(port_); }

private:
  void serve();
  void forward(SocketHandle client, SocketHandle upstream);

  uint16_t serverPort_;
  std::function<Cut(int)> cutAt_;
  std::function<void()> atCut_;
  uint16_t port_ = 0;
  SocketHandle listener_ = kNoSocket;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// Runs run through a proxy that cuts the connection before request 1, then
// through one that cuts it before request 2, and so on, until run says that
// the cut did not harm it (true: it came after every request that
// matters), or after most runs. The number of the first harmless cut;
// most + 1 when none was.
int MessageProxyCutEach(uint16_t serverPort, int most, const std::function<bool(const MessageProxy &)> &run);

#endif
