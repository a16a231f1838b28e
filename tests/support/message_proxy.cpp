#include "tests/support/message_proxy.h"

#include "wire/wire.h"

#include <string_view>

#include <unistd.h>

namespace {

constexpr uint16_t kFirstSystemPort = 3300;
constexpr int kSystemNumbers = 100;
constexpr int kAcceptWaitMs = 100; // between looks at whether the proxy is to end

} // namespace

bool ListenOnSystemPort(SocketHandle *listener, uint16_t *port, std::string *why) {
  // Start in the upper half, away from the numbers servers take first.
  for (int i = 0; i < kSystemNumbers; ++i) {
    *port = static_cast<uint16_t>(kFirstSystemPort + (i + 50 + ::getpid()) % kSystemNumbers);
    if (SocketListen("127.0.0.1", *port, listener, why))
      return true;
  }
  *listener = kNoSocket;
  return false;
}

std::string SystemPortEntries(uint16_t port) {
  int number = port - kFirstSystemPort;
  return "ASHOST=127.0.0.1 SYSNR=" + std::string(number < 10 ? "0" : "") + std::to_string(number);
}

MessageProxy::MessageProxy(uint16_t upstreamPort, std::string function, bool dropReply,
                           std::function<void()> before)
    : upstreamPort_(upstreamPort), function_(std::move(function)), dropReply_(dropReply),
      before_(std::move(before)) {
  if (ListenOnSystemPort(&listener_, &port_, &why_))
    thread_ = std::thread([this] { serve(); });
}

MessageProxy::~MessageProxy() {
  done_ = true;
  if (thread_.joinable())
    thread_.join();
  if (listener_ != kNoSocket)
    SocketClose(listener_);
}

void MessageProxy::serve() {
  SocketHandle client = kNoSocket;
  std::string peer;
  while (!done_ && SocketAccept(listener_, kAcceptWaitMs, &client, &peer) != SocketStatus::kOk) {
  }
  if (client == kNoSocket)
    return;
  SocketHandle upstream = kNoSocket;
  std::string why;
  if (SocketConnect("127.0.0.1", upstreamPort_, kMessageProxyWaitMs, &upstream, &why)) {
    forward(client, upstream);
    SocketClose(upstream);
  }
  SocketClose(client);
}

bool MessageProxy::isWatchedCall(const std::string &request) const {
  std::string_view name;
  return request.size() > 5 && static_cast<uint8_t>(request[5]) == kWireCall &&
         WireFindItem(request, kTagFunction, &name) && name == function_;
}

void MessageProxy::forward(SocketHandle client, SocketHandle upstream) {
  std::string request, reply, why;
  for (;;) {
    if (SocketReadMessage(client, kWireMaxBody, kMessageProxyWaitMs, &request, &why) != SocketStatus::kOk)
      return;
    bool watched = !watched_ && isWatchedCall(request);
    if (watched && before_)
      before_();
    if (!SocketWrite(upstream, request.data(), request.size()) ||
        SocketReadMessage(upstream, kWireMaxBody, kMessageProxyWaitMs, &reply, &why) != SocketStatus::kOk)
      return;
    if (watched) {
      watched_ = true;
      if (dropReply_)
        return; // the server has answered; the client never hears it
    }
    if (!SocketWrite(client, reply.data(), reply.size()))
      return;
  }
}
