// StandinError: how the stand-in of the NW RFC API fills the caller's
// RFC_ERROR_INFO, and the names it is given.
//
// Keys and messages are the system's or the stand-in's own texts in the
// system's code page, handed to the caller as SAP_UC. A null info is
// allowed, as the API allows it.
//
// Owns: nothing.
#ifndef VORTEL_NWRFC_STANDIN_ERROR_H
#define VORTEL_NWRFC_STANDIN_ERROR_H

#include "nwrfc_sdk/nwrfc_api.h"

#include <string>

// Fills info with code, group, key and message; returns code.
RFC_RC StandinFail(RFC_ERROR_INFO *info, RFC_RC code, RFC_ERROR_GROUP group,
                   const std::string &key, const std::string &message);

// Fills info with RFC_OK; returns RFC_OK.
RFC_RC StandinOk(RFC_ERROR_INFO *info);

// A terminated SAP_UC name as the system's text; units beyond U+00FF become
// '?', so that such a name is never found and shows as what it is.
std::string StandinName(const SAP_UC *name);

#endif
