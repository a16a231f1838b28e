// The embedded transport of a build without the simulated system (the
// Windows build): a connection string that names no ASHOST cannot log on.
#include "rfc/transport.h"

std::unique_ptr<Transport> TransportOpenEmbedded(const std::string &, uint32_t, std::string *why) {
  *why = "This build reaches R/3 systems over the network only: name the system with ASHOST "
         "(and SYSNR) in the connection string";
  return nullptr;
}
