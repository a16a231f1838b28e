// NwrfcBinding: the binding's connection operations (RfcOpenEx, RfcClose,
// RfcCall, RfcReceive, RfcCallReceive, RfcListen; declared in
// core/rfc_binding.h) over the NW RFC API; RfcLastErrorEx is rfc/rfc_error.h's.
// Internal tables (It*) and installed structures (RfcInstallStructure) stay
// the classic library's (rfc/itab.h, rfc/type_registry.h), and so does the
// error record.
//
// RfcOpenEx splits the connection string into its ID=value words (as the
// classic library does) and hands each on as a connection parameter of the
// same name, so that the keys a current system needs (MSHOST, MSSERV,
// R3NAME, GROUP, SAPROUTER, SNC_*) reach SAP's library as they stand; only
// TRACE stays here. RfcCall describes the function module, creates a
// function, sets each import and each row of each table by the typed
// setters (nwrfc/value_convert.h) and invokes it; RfcReceive takes the
// exports and tables back by the typed getters and hands on what the call
// ended with: an ABAP exception (its name), a runtime error, a failure.
// With TRACE=1 each operation writes one line to the standard error stream,
// as the classic library does.
//
// Owns: the open connections, the function of a call whose results wait,
// and the exception text handed back (valid until the next call).
#ifndef VORTEL_NWRFC_BINDING_H
#define VORTEL_NWRFC_BINDING_H

#include "core/rfc_binding.h"

#endif
