// RfcError: the library's last-error record, shared by every handle.
//
// Every failing operation stores a group, a key (at most 32 characters) and
// a message text written by this library; RfcLastErrorEx and RfcOpenEx copy
// them into the caller's record. RfcLastErrorEx (core/rfc_binding.h) is
// defined here, for both backends. Success leaves the record as it is. No
// message ever carries a password or the connection string.
//
// Owns: the process-wide record.
#ifndef VORTEL_RFC_RFC_ERROR_H
#define VORTEL_RFC_RFC_ERROR_H

#include "core/rfc_binding.h"

#include <cstdint>
#include <string_view>

// Error groups of RfcErrorRecord::group.
enum RfcErrorGroup : int32_t {
  kRfcGroupNone = 0,
  kRfcGroupProgram = 1,         // wrong use: bad handle, bad argument, no memory
  kRfcGroupLogon = 2,           // logon refused, connection parameters wrong
  kRfcGroupCommunication = 3,   // partner not reachable or gone
  kRfcGroupProtocol = 4,        // a malformed message
  kRfcGroupException = 5,       // an ABAP exception of the function module
  kRfcGroupSystemException = 6, // a runtime error, unknown module, no authorization
};

// Keys of the library's own failures.
constexpr const char *kRfcKeyProgram = "RFC_ERROR_PROGRAM";
constexpr const char *kRfcKeyParameter = "RFC_INVALID_PARAMETER";
constexpr const char *kRfcKeyLogon = "RFC_ERROR_LOGON_FAILURE";
constexpr const char *kRfcKeyCommunication = "RFC_ERROR_COMMUNICATION";

// Stores the last failure; key and message are cut to fit the record.
void RfcErrorStore(int32_t group, std::string_view key, std::string_view message);

// Copies the last failure into record (all zero when none happened yet).
void RfcErrorCopy(RfcErrorRecord *record);

#endif
