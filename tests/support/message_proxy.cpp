#include "tests/support/message_proxy.h"

#include "wire/wire.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

constexpr uint16_t kFirstSystemPort = 3300;
constexpr int kSystemNumbers = 100;
constexpr int kAcceptWaitMs = 100; // between looks at whether the proxy is to end

} // namespace

MessageProxy::MessageProxy(uint16_t serverPort, CutAt cutAt, std::function<void()> atCut)
    : serverPort_(serverPort), cutAt_(std::move(cutAt)), atCut_(std::move(atCut)) {
  // Start in the upper half, away from the numbers servers take first.
  std::string why;
  for (int i = 0; i < kSystemNumbers && listener_ == kNoSocket; ++i) {
    port_ = static_cast<uint16_t>(kFirstSystemPort + (i + 50 + ::getpid()) % kSystemNumbers);
    if (!SocketListen("127.0.0.1", port_, &listener_, &why))
      listener_ = kNoSocket;
  }
  EXPECT_NE(listener_, kNoSocket) << why;
  if (listener_ != kNoSocket)
    thread_ = std::thread([this] { serve(); });
}

MessageProxy::~MessageProxy() {
  done_ = true;
  if (thread_.joinable())
    thread_.join();
  if (listener_ != kNoSocket)
    SocketClose(listener_);
}

std::string MessageProxy::Entries() const {
  int number = port_ - kFirstSystemPort;
  return "ASHOST=127.0.0.1 SYSNR=" + std::string(number < 10 ? "0" : "") + std::to_string(number);
}

void MessageProxy::serve() {
  if (!serveClient(true))
    return;
  while (later_ && serveClient(false)) {
  }
}

// Accepts one client and forwards its messages until either side ends;
// false when the proxy was told to end first.
bool MessageProxy::serveClient(bool cuts) {
  SocketHandle client = kNoSocket;
  std::string peer;
  while (!done_ && SocketAccept(listener_, kAcceptWaitMs, &client, &peer) != SocketStatus::kOk) {
  }
  if (client == kNoSocket)
    return false;
  SocketHandle upstream = kNoSocket;
  std::string why;
  if (SocketConnect("127.0.0.1", serverPort_, kMessageProxyWaitMs, &upstream, &why)) {
    forward(client, upstream, cuts);
    SocketClose(upstream);
  }
  SocketClose(client);
  return true;
}

void MessageProxy::cut() {
  if (atCut_)
    atCut_();
}

void MessageProxy::forward(SocketHandle client, SocketHandle upstream, bool cuts) {
  std::string request, reply, why;
  for (int number = 1;; ++number) {
    if (SocketReadMessage(client, kWireMaxBody, kMessageProxyWaitMs, &request, &why) != SocketStatus::kOk)
      return;
    Cut at = cuts ? cutAt_(number, request) : Cut::kNone;
    if (at == Cut::kBeforeRequest)
      return cut();
    if (!SocketWrite(upstream, request.data(), request.size()) ||
        SocketReadMessage(upstream, kWireMaxBody, kMessageProxyWaitMs, &reply, &why) != SocketStatus::kOk)
      return;
    if (at == Cut::kInsideReply)
      SocketWrite(client, reply.data(), reply.size() / 2);
    if (at != Cut::kNone)
      return cut();
    if (!SocketWrite(client, reply.data(), reply.size()))
      return;
  }
}

bool MessageProxyIsCall(const std::string &request, std::string_view function) {
  std::string_view name;
  return request.size() > 5 && static_cast<uint8_t>(request[5]) == kWireCall &&
         WireFindItem(request, kTagFunction, &name) && name == function;
}

int MessageProxyCutEach(uint16_t serverPort, int most, const std::function<bool(const MessageProxy &)> &run) {
  for (int cut = 1; cut <= most; ++cut) {
    SCOPED_TRACE("cut before request " + std::to_string(cut));
    MessageProxy proxy(serverPort, [cut](int number, const std::string &) {
      return number == cut ? MessageProxy::Cut::kBeforeRequest : MessageProxy::Cut::kNone;
    });
    if (run(proxy))
      return cut;
  }
  return most + 1;
}
