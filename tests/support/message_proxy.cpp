#include "tests/support/message_proxy.h"

#include "wire/wire.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Bound of each wait of the proxy on either side.
constexpr int kWaitMs = 30000;

} // namespace

MessageProxy::MessageProxy(uint16_t serverPort, std::function<Cut(int)> cutAt, std::function<void()> atCut)
    : serverPort_(serverPort), cutAt_(std::move(cutAt)), atCut_(std::move(atCut)) {
  std::string why;
  for (int i = 0; i < 100 && listener_ == kNoSocket; ++i) {
    port_ = static_cast<uint16_t>(3300 + (i + 50 + ::getpid()) % 100);
    if (!SocketListen("127.0.0.1", port_, &listener_, &why))
      listener_ = kNoSocket;
  }
  EXPECT_NE(listener_, kNoSocket) << why;
  thread_ = std::thread([this] { serve(); });
}

MessageProxy::~MessageProxy() {
  done_ = true;
  thread_.join();
  SocketClose(listener_);
}

std::string MessageProxy::Entries() const {
  int nn = port_ - 3300;
  return "ASHOST=127.0.0.1 SYSNR=" + std::string(nn < 10 ? "0" : "") + std::to_string(nn);
}

void MessageProxy::serve() {
  SocketHandle client = kNoSocket;
  std::string peer;
  while (!done_ && SocketAccept(listener_, 100, &client, &peer) != SocketStatus::kOk) {
  }
  if (client == kNoSocket)
    return;
  SocketHandle upstream = kNoSocket;
  std::string why;
  if (SocketConnect("127.0.0.1", serverPort_, 5000, &upstream, &why)) {
    forward(client, upstream);
    SocketClose(upstream);
  }
  SocketClose(client);
}

void MessageProxy::forward(SocketHandle client, SocketHandle upstream) {
  std::string request, reply, why;
  for (int number = 1;; ++number) {
    if (SocketReadMessage(client, kWireMaxBody, kWaitMs, &request, &why) != SocketStatus::kOk)
      return;
    Cut cut = cutAt_(number);
    if (cut == Cut::kBeforeRequest) {
      atCut_();
      return;
    }
    if (!SocketWrite(upstream, request.data(), request.size()) ||
        SocketReadMessage(upstream, kWireMaxBody, kWaitMs, &reply, &why) != SocketStatus::kOk)
      return;
    if (cut == Cut::kInsideReply) {
      SocketWrite(client, reply.data(), reply.size() / 2);
      atCut_();
      return;
    }
    SocketWrite(client, reply.data(), reply.size());
  }
}

int MessageProxyCutEach(uint16_t serverPort, int most, const std::function<bool(const MessageProxy &)> &run) {
  for (int cut = 1; cut <= most; ++cut) {
    SCOPED_TRACE("cut before request " + std::to_string(cut));
    MessageProxy proxy(
        serverPort, [cut](int number) { return number == cut ? MessageProxy::Cut::kBeforeRequest : MessageProxy::Cut::kNone; },
        [] {});
    if (run(proxy))
      return cut;
  }
  return most + 1;
}
