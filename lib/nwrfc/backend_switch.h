// BackendSwitch: the binding's connection operations (RfcOpenEx, RfcClose,
// RfcCall, RfcReceive, RfcCallReceive, RfcListen; core/rfc_binding.h) of a
// build that holds both backends: the classic library (rfc/connection.h) by
// default, and the NW RFC adapter (nwrfc/binding.h) over a library that the
// environment variable VORTEL_NWRFC_LIBRARY names (SAP's libsapnwrfc.so or
// sapnwrfc.dll, or a folder holding it), loaded at run time
// (nwrfc/api_table.h).
//
// The choice is made once per process, at the first operation, and holds
// for every connection. A library that cannot be loaded, is of the wrong
// kind, or lacks a function of the API refuses every logon with one message
// naming the library and why (group program, key RFC_ERROR_PROGRAM), so a
// command ends before it reached any system; the classic library is never
// taken instead.
//
// Owns: nothing beyond the choice.
#ifndef VORTEL_NWRFC_BACKEND_SWITCH_H
#define VORTEL_NWRFC_BACKEND_SWITCH_H

#include "core/rfc_binding.h"

// The environment variable that names SAP's NW RFC library.
constexpr const char *kBackendSwitchVariable = "VORTEL_NWRFC_LIBRARY";

#endif
