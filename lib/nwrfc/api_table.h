// NwrfcApiTable: the NW RFC API's functions as the adapter calls them, one
// table of addresses, filled either from the library linked at build time
// (api_linked.cpp: the stand-in of the API, or SAP's libsapnwrfc from
// VORTEL_NWRFC_SDK) or by name from a library loaded at run time
// (api_loaded.cpp: the file that VORTEL_NWRFC_LIBRARY names).
//
// simulated tells whether the library is this project's stand-in of the
// API, which reaches the simulated system and takes its keys (SIMDB,
// TIMEOUT); SAP's library is never given them. The stand-in says so by
// exporting VortelNwrfcStandin, a name SAP's library does not have.
//
// Owns: the loaded library, for the rest of the process.
#ifndef VORTEL_NWRFC_API_TABLE_H
#define VORTEL_NWRFC_API_TABLE_H

#include "nwrfc_sdk/nwrfc_api.h"

#include <string>

struct NwrfcApiTable {
#define VORTEL_NWRFC_FUNCTION(name) decltype(&::name) name = nullptr;
#include "nwrfc_sdk/nwrfc_functions.h"
  bool simulated = false;
};

// The table the adapter calls through. With a library loaded at run time,
// valid once NwrfcApiLoad succeeded.
const NwrfcApiTable &NwrfcApi();

// Loads the library at path (a file, or a folder holding the SDK's file,
// libsapnwrfc.so or sapnwrfc.dll) and looks each function up by name; false
// with *message set (the library cannot be loaded or is of the wrong kind, a
// function is missing), and the table stays empty. Only in a build whose
// adapter loads its library at run time; call once, before NwrfcApi.
bool NwrfcApiLoad(const std::string &path, std::string *message);

#endif
