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
    // SAP's library names a refused logon RFC_LOGON_FAILURE (PyRFC's
    // LogonError); vortel's messages keep the classic key.
    {RFC_LOGON_FAILURE, kRfcGroupLogon, kRfcKeyLogon},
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
    // A class-based exception of the module is its exception; a missing
    // authorization the system's refusal, as the classic library gives both.
    {RFC_ABAP_CLASS_EXCEPTION, kRfcGroupException, nullptr},
    {RFC_AUTHORIZATION_FAILURE, kRfcGroupSystemException, nullptr},
};

template <size_t size> std::string text(const SAP_UC (&field)[size]) {
  return NwrfcApiText(field, size);
}

// An ABAP message's text with its type, class and number and the
// variables it was given: "text (message E M3 305: V1 4711)".
std::string withAbapMessage(const RFC_ERROR_INFO &info, std::string message) {
  std::string type = text(info.abapMsgType), id = text(info.abapMsgClass),
              number = text(info.abapMsgNumber);
  if (type.empty() && id.empty() && number.empty())
    return message;
  std::string shown = " (message " + type + " " + id + " " + number;
  const std::string variables[] = {text(info.abapMsgV1), text(info.abapMsgV2),
                                   text(info.abapMsgV3), text(info.abapMsgV4)};
  const char *separator = ": ";
  for (size_t i = 0; i < 4; ++i)
    if (!variables[i].empty()) {
      shown += separator + std::string("V") + std::to_string(i + 1) + " " + variables[i];
      separator = ", ";
    }
  return message + shown + ")";
}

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
  if (info.code == RFC_ABAP_MESSAGE)
    message = withAbapMessage(info, message);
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
  case RFC_ABAP_CLASS_EXCEPTION:
    return kRfcException;
  case RFC_ABAP_RUNTIME_FAILURE:
  case RFC_ABAP_MESSAGE:
  case RFC_AUTHORIZATION_FAILURE:
    return kRfcSysException;
  default:
    return kRfcFailure;
  }
}
