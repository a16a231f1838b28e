// NwrfcApiError: the NW RFC API's errors as the binding's error records.
//
// An RFC_ERROR_INFO becomes the binding's group, key and message, as the
// classic library words them, so that vortel's messages and exit codes do
// not depend on the backend: a logon refused keeps the system's key, a
// connection lost is RFC_ERROR_COMMUNICATION, an ABAP exception keeps its
// name as key, a runtime error (no authorization, an unknown function
// module) its key. The key and message come back from UTF-16 into the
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
