// Transport: the choice of transport and the reading of a reply, which both
// RFC backends share.
#include "rfc/transport.h"

#include "rfc/rfc_error.h"

std::unique_ptr<Transport> TransportOpen(const ConnectionSettings &settings, uint32_t connection,
                                         std::string *why) {
  // No ASHOST means the system in this process.
  if (settings.ashost.empty())
    return TransportOpenEmbedded(settings.simdb, connection, why);
  TcpSettings tcp;
  tcp.host = settings.ashost;
  // The port is 3300 plus SYSNR read as a number, e.g. "12" gives 3312; an empty SYSNR gives 3300.
  tcp.port = static_cast<uint16_t>(3300 + (settings.sysnr.empty() ? 0 : std::stoi(settings.sysnr)));
  // readTimeoutSeconds is turned into milliseconds.
  tcp.timeoutMs = settings.readTimeoutSeconds * 1000;
  return TransportOpenTcp(tcp, why);
}

bool TransportReadReply(Transport &transport, WireMessage *message, WireRows &rows,
                        WireError *error) {
  uint8_t kind = 0;
  uint32_t length = 0;
  std::string why;
  // A failed header read is marked broken (the third field true), since the stream's position is
  // lost; errors in the body are left to WireDecodeBody.
  if (!transport.ReadHeader(&kind, &length, &why)) {
    *error = {kRfcKeyCommunication, why, true};
    return false;
  }
  return WireDecodeBody(kind, length, transport, message, rows, error);
}

std::string TransportLogonRequest(ConnectionSettings *settings) {
  WireLogon logon{settings->client, settings->user, settings->password, settings->language};
  // The guard wipes this copy when the function ends, also when the encoder throws; settings' own
  // password is wiped before encoding.
  WireWipeGuard wipeLogon(logon.password);
  WireWipe(&settings->password);
  return WireEncodeLogon(logon);
}
