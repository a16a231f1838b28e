// Transport to the simulated system inside this process. The request is
// encoded and the reply decoded exactly as on a network link; the system
// answers at once in pieces, and each piece of its reply is released as
// soon as the receiver has read it, so a large reply does not stay beside
// what it is decoded into.
#include "rfc/transport.h"

#include "sim/engine/control_hooks.h"
#include "sim/engine/server.h"

#include <mutex>
#include <new>

namespace {

// Connections opened by several threads attach to the process's systems one
// at a time (the first one opens the SIMDB file or the system in memory);
// the system itself orders the requests they send.
std::mutex &attachLock() {
  static std::mutex lock;
  return lock;
}

class EmbeddedTransport : public Transport {
public:
  // handle is the RFC connection's, by which a test drops the partner
  // (engine/control.h); the system's own number for the connection is
  // handed out by the system.
  EmbeddedTransport(std::shared_ptr<SimSystem> system, uint32_t handle)
      : system_(std::move(system)), handle_(handle), connection_(SimSystemConnect(*system_)) {}
  ~EmbeddedTransport() override { SimSystemDisconnect(*system_, connection_); }

  bool Send(const std::string &request, std::string *why) override {
    reply_ = WirePieceSource();
    WirePieces reply;
    if (!SimControlIsDropped(handle_) && SimSystemServe(*system_, connection_, request, &reply)) {
      reply_ = WirePieceSource(std::move(reply));
      return true;
    }
    *why = kBroken;
    return false;
  }

  bool ReadHeader(uint8_t *kind, uint32_t *bodyLength, std::string *why) override {
    char header[kWireHeaderSize];
    std::string problem;
    if (!reply_.Read(header, sizeof header, &problem) ||
        !WireCheckHeader(std::string_view(header, sizeof header), kWireMaxBody, bodyLength,
                         &problem)) {
      *why = std::string(kBroken) + ": " + problem;
      return false;
    }
    *kind = static_cast<uint8_t>(header[5]);
    return true;
  }

  bool Read(char *buffer, size_t size, std::string *why) override {
    return reply_.Read(buffer, size, why);
  }

private:
  static constexpr const char *kBroken = "Connection to the partner is broken";

  std::shared_ptr<SimSystem> system_;
  uint32_t handle_;
  WirePieceSource reply_; // what is left of the answer to the request sent last
  // Made last: a member that failed to be made after it would leave the
  // system a connection that no destructor forgets.
  uint32_t connection_;
};

} // namespace

std::unique_ptr<Transport> TransportOpenEmbedded(const std::string &simdb, uint32_t connection,
                                                 std::string *why) {
  std::string error;
  std::lock_guard<std::mutex> guard(attachLock());
  std::shared_ptr<SimSystem> system = SimSystemAttach(simdb, &error);
  if (!system) {
    *why = "Cannot open the simulated system: " + error;
    return nullptr;
  }
  return std::make_unique<EmbeddedTransport>(std::move(system), connection);
}
