// Transport to the simulated system inside this process. The request is
// encoded and the reply decoded exactly as on a network link; the system
// answers at once, and its reply is then read from memory.
#include "rfc/transport.h"

#include "sim/engine/server.h"

#include <new>

namespace {

class EmbeddedTransport : public Transport {
public:
  EmbeddedTransport(std::shared_ptr<SimSystem> system, uint32_t connection)
      : system_(std::move(system)), connection_(connection) {}
  ~EmbeddedTransport() override { SimSystemDisconnect(*system_, connection_); }

  bool Send(const std::string &request, std::string *why) override {
    std::string().swap(reply_);
    body_ = WireMemorySource();
    if (SimSystemServe(*system_, connection_, request, &reply_))
      return true;
    *why = kBroken;
    return false;
  }

  bool ReadHeader(uint8_t *kind, uint32_t *bodyLength, std::string *why) override {
    std::string problem;
    if (!WireCheckHeader(reply_, kWireMaxBody, bodyLength, &problem)) {
      *why = std::string(kBroken) + ": " + problem;
      return false;
    }
    *kind = static_cast<uint8_t>(reply_[5]);
    body_ = WireMemorySource(std::string_view(reply_).substr(kWireHeaderSize));
    return true;
  }

  bool Read(char *buffer, size_t size, std::string *why) override {
    return body_.Read(buffer, size, why);
  }

private:
  static constexpr const char *kBroken = "Connection to the partner is broken";

  std::shared_ptr<SimSystem> system_;
  uint32_t connection_;
  std::string reply_;     // the system's answer to the request sent last
  WireMemorySource body_; // what is left of its body
};

} // namespace

std::unique_ptr<Transport> TransportOpenEmbedded(const std::string &simdb, uint32_t connection,
                                                 std::string *why) {
  std::string error;
  std::shared_ptr<SimSystem> system = SimSystemAttach(simdb, &error);
  if (!system) {
    *why = "Cannot open the simulated system: " + error;
    return nullptr;
  }
  return std::make_unique<EmbeddedTransport>(std::move(system), connection);
}
