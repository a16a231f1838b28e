// Transport: carries one request message to the system and its reply back.
//
// Two kinds: the embedded transport hands the bytes to a simulated system in
// this process; the TCP transport (ASHOST/SYSNR) is not available yet.
//
// Owns: its link to the partner, until destroyed.
#ifndef VORTEL_RFC_TRANSPORT_H
#define VORTEL_RFC_TRANSPORT_H

#include <cstdint>
#include <memory>
#include <string>

class Transport {
public:
  virtual ~Transport() = default;
  // Sends request and waits for the reply; false with *why set when the
  // partner cannot be reached or is gone.
  virtual bool Exchange(const std::string &request, std::string *reply, std::string *why) = 0;
};

// A transport to the embedded system of simdb ("" = in memory), for the
// library's connection number connection; null with *why set.
std::unique_ptr<Transport> TransportOpenEmbedded(const std::string &simdb, uint32_t connection,
                                                 std::string *why);

#endif
