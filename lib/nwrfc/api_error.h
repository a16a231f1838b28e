// NwrfcApiError: the NW RFC API's errors as the binding's error records.
//
// An RFC_ERROR_INFO becomes the binding's group, key and message, as the
// classic library words them, so that vortel's messages and exit codes do
// not depend on the backend: a logon refused is RFC_ERROR_LOGON_FAILURE, a
// connection lost is RFC_ERROR_COMMUNICATION, an ABAP exception (classic or
// class-based) keeps its name as key, a runtime error (no authorization, an
// unknown function module) its key, and an ABAP message its text followed by
// its type, class, number and variables V1 to V4 ("... (message E M3 305:
// V1 4711)"). A code the adapter does not know is a program failure that
// keeps the API's key. The key and message come back from UTF-16 into the
// system's code page; a character beyond it shows as '?'.
//
// Owns: nothing; the record is rfc/'s (rfc/rfc_error.h).
#ifndef VORTEL_NWRFC_API_ERROR_H
#define VORTEL_NWRFC_API_ERROR_H

#include "nwrfc_sdk/nwrfc_api.h"

#include <string>

// Stores info as the binding's last error.
void NwrfcApiErrorStore(const RFC_ERROR_INFO &info);

// The binding's result of a call that failed with info: kRfcException,
// kRfcSysException or kRfcFailure.
int NwrfcApiErrorResult(const RFC_ERROR_INFO &info);

// A terminated SAP_UC text in the system's code page ('?' beyond it).
std::string NwrfcApiText(const SAP_UC *text, size_t most);

#endif
