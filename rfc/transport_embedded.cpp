// Transport to the simulated system inside this process. The request is
// encoded and the reply decoded exactly as on a network link.
#include "rfc/transport.h"

#include "sim/engine/server.h"

#include <new>

namespace {

class EmbeddedTransport : public Transport {
public:
  EmbeddedTransport(std::shared_ptr<SimSystem> system, uint32_t connection)
      : system_(std::move(system)), connection_(connection) {}
  ~EmbeddedTransport() override { SimSystemDisconnect(*system_, connection_); }

  bool Exchange(const std::string &request, std::string *reply, std::string *why) override {
    if (SimSystemServe(*system_, connection_, request, reply))
      return true;
    *why = "Connection to the partner is broken";
    return false;
  }

private:
  std::shared_ptr<SimSystem> system_;
  uint32_t connection_;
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
