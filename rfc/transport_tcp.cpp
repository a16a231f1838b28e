// Transport to a simulated system served over TCP (vortel-sim serve): the
// same messages as the embedded transport, on one connection per logon.
#include "rfc/transport.h"

#include "wire/wire.h"
#include "wire/socket.h"

namespace {

class TcpTransport : public Transport {
public:
  TcpTransport(SocketHandle socket, std::string where, const TcpSettings &settings)
      : socket_(socket), where_(std::move(where)), settings_(settings) {}
  ~TcpTransport() override { SocketClose(socket_); }

  bool Exchange(const std::string &request, std::string *reply, std::string *why) override {
    if (!SocketWrite(socket_, request.data(), request.size())) {
      *why = "Connection to " + where_ + " lost while sending";
      return false;
    }
    std::string problem;
    SocketStatus status = SocketReadMessage(socket_, settings_.maxReply,
                                            static_cast<int>(settings_.readTimeoutMs), reply,
                                            &problem);
    switch (status) {
    case SocketStatus::kOk:
      return true;
    case SocketStatus::kTimeout:
      *why = "No answer from " + where_ + " within " +
             std::to_string(settings_.readTimeoutMs / 1000) + " s (TIMEOUT)";
      return false;
    case SocketStatus::kClosed:
      *why = "Connection to " + where_ + " closed by the partner";
      return false;
    case SocketStatus::kError:
      *why = "Connection to " + where_ + " lost" + (problem.empty() ? "" : ": " + problem);
      return false;
    }
    return false;
  }

private:
  SocketHandle socket_;
  std::string where_;
  TcpSettings settings_;
};

} // namespace

std::unique_ptr<Transport> TransportOpenTcp(const TcpSettings &settings, std::string *why) {
  SocketHandle socket = kNoSocket;
  if (!SocketConnect(settings.host, settings.port, static_cast<int>(settings.connectTimeoutMs),
                     &socket, why))
    return nullptr;
  std::string where = settings.host + ":" + std::to_string(settings.port);
  return std::make_unique<TcpTransport>(socket, std::move(where), settings);
}
