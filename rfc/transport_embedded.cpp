// Transport to the simulated system inside this process. The request is
// encoded and the reply decoded exactly as on a network link; the system
// answers at once, and its reply is then read from memory.
#include "rfc/transport.h"

#include "sim/engine/server.h"

#include <algorithm>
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
    unread_ = *bodyLength;
    releaseOnceRead();
    return true;
  }

  bool Read(char *buffer, size_t size, std::string *why) override {
    if (!body_.Read(buffer, size, why))
      return false;
    unread_ -= std::min(unread_, size);
    releaseOnceRead();
    return true;
  }

private:
  static constexpr const char *kBroken = "Connection to the partner is broken";

  // A reply read to its end is not kept until the next request, which may
  // come much later or never: a connection holds no reply between calls.
  void releaseOnceRead() {
    if (unread_ != 0)
      return;
    body_ = WireMemorySource();
    std::string().swap(reply_);
  }

  std::shared_ptr<SimSystem> system_;
  uint32_t connection_;
  std::string reply_;     // the system's answer to the request sent last
  WireMemorySource body_; // what is left of its body
  size_t unread_ = 0;     // bytes of the body not read yet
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
