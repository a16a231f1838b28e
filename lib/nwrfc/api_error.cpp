// NwrfcApiError: RFC_ERROR_INFO into the binding's error record.
#include "nwrfc/api_error.h"

#include "rfc/rfc_error.h"
#include "wire/wire.h"

namespace {

struct Mapping {
  RFC_RC code;
  int32_t group;
  const char *key; // null: the API's key
};

// Codes whose key the binding words itself; every other code keeps the
// API's key (the system's, or the library's name of the failure).
const Mapping kMappings[] = {
    {RFC_LOGON_FAILURE, kRfcGroupLogon, nullptr},
    {RFC_INVALID_PARAMETER, kRfcGroupLogon, kRfcKeyParameter},
    {RFC_COMMUNICATION_FAILURE, kRfcGroupCommunication, kRfcKeyCommunication},
    {RFC_CLOSED, kRfcGroupCommunication, kRfcKeyCommunication},
    {RFC_TIMEOUT, kRfcGroupCommunication, kRfcKeyCommunication},
    {RFC_INVALID_PROTOCOL, kRfcGroupProtocol, kWireProtocolKey},
    {RFC_SERIALIZATION_FAILURE, kRfcGroupProtocol, kWireProtocolKey},
    {RFC_ABAP_EXCEPTION, kRfcGroupException, nullptr},
    {RFC_ABAP_RUNTIME_FAILURE, kRfcGroupSystemException, nullptr},
    {RFC_ABAP_MESSAGE, kRfcGroupSystemException, nullptr},
    {RFC_MEMORY_INSUFFICIENT, kRfcGroupProgram, kRfcKeyMemory},
};

} // namespace

std::string NwrfcApiText(const SAP_UC *text, size_t most) {
  std::string bytes;
  for (size_t i = 0; i < most && text[i] != u'\0'; ++i)
    bytes.push_back(text[i] > 0xFF ? '?' : static_cast<char>(static_cast<unsigned char>(text[i])));
  return bytes;
}

void NwrfcApiErrorStore(const RFC_ERROR_INFO &info) {
  std::string key = NwrfcApiText(info.key, sizeof info.key / sizeof info.key[0]);
  std::string message = NwrfcApiText(info.message, sizeof info.message / sizeof info.message[0]);
  for (const Mapping &m : kMappings)
    if (m.code == info.code) {
      RfcErrorStore(m.group, m.key != nullptr ? m.key : key.c_str(), message);
      return;
    }
  RfcErrorStore(kRfcGroupProgram, key.empty() ? kRfcKeyProgram : key.c_str(), message);
}

int NwrfcApiErrorResult(const RFC_ERROR_INFO &info) {
  switch (info.code) {
  case RFC_ABAP_EXCEPTION:
    return kRfcException;
  case RFC_ABAP_RUNTIME_FAILURE:
  case RFC_ABAP_MESSAGE:
    return kRfcSysException;
  default:
    return kRfcFailure;
  }
}
