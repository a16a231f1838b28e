// Transport: carries one request message to the system and its reply back.
//
// Two kinds: the embedded transport hands the bytes to a simulated system in
// this process; the TCP transport (ASHOST/SYSNR) sends them to a system
// served on host:3300+SYSNR (vortel-sim serve).
//
// A request goes with Send; its reply is then read piece by piece: its
// header with ReadHeader, its body with Read (exactly the bytes asked for),
// so that a receiver can decode the reply as it arrives and never hold it
// whole.
//
// Owns: its link to the partner, until destroyed, and the reply bytes not
// yet read: a buffer of fixed size (TCP), or the pieces of the system's
// reply that the receiver has not reached (embedded).
#ifndef VORTEL_RFC_TRANSPORT_H
#define VORTEL_RFC_TRANSPORT_H

#include "rfc/connection_string.h"
#include "wire/wire.h"

#include <cstdint>
#include <memory>
#include <string>

class Transport : public WireSource {
public:
  // Sends request; false with *why set when the partner cannot be reached
  // or is gone.
  virtual bool Send(const std::string &request, std::string *why) = 0;
  // Reads the header of the reply to the request sent last, checked
  // against the transport's limit on a reply's size: the reply's kind and
  // body length. false with *why set when the partner is gone or the header
  // cannot be followed.
  virtual bool ReadHeader(uint8_t *kind, uint32_t *bodyLength, std::string *why) = 0;
  // Read (from WireSource): the next bytes of the reply's body.
};

// A transport to the embedded system of simdb ("" = in memory), for the
// library's connection number connection; null with *why set.
std::unique_ptr<Transport> TransportOpenEmbedded(const std::string &simdb, uint32_t connection,
                                                 std::string *why);

// Where and how the TCP transport connects. A reply longer than maxReply
// is refused before its body is read, and a partner that does not answer
// within timeoutMs (between any two pieces of a reply), or takes none of a
// request for that long, is given up.
struct TcpSettings {
  std::string host;
  uint16_t port = 3300;
  uint32_t connectTimeoutMs = 10000;
  uint32_t timeoutMs = 300000;
  uint32_t maxReply = 1u << 30;
};

// A connected transport to settings.host:port; null with *why set (the
// message names host and port).
std::unique_ptr<Transport> TransportOpenTcp(const TcpSettings &settings, std::string *why);

// The TCP transport when settings name a host (port 3300 + SYSNR), the
// embedded system otherwise; null with *why set.
std::unique_ptr<Transport> TransportOpen(const ConnectionSettings &settings, uint32_t connection,
                                         std::string *why);

// The logon request of settings. Every copy of the password on the way,
// settings' own included, is wiped, memory running out in the encoder too;
// the caller wipes the request once sent (WireWipeGuard).
std::string TransportLogonRequest(ConnectionSettings *settings);

// Reads the reply to the request sent last on transport into *message,
// the rows of its tables through rows. false with *error filled: broken
// when the transport failed (the stream is lost), otherwise a malformed
// reply (read to its end all the same).
bool TransportReadReply(Transport &transport, WireMessage *message, WireRows &rows,
                        WireError *error);

#endif
