// NwrfcBinding: the binding's connection operations (RfcOpenEx, RfcClose,
// RfcCall, RfcReceive, RfcListen; declared in core/rfc_binding.h) over the
// NW RFC API, as NwrfcBinding* functions: nwrfc/binding_entry.cpp gives them
// the binding's names when the build links its NW RFC library, and the
// backend switch (nwrfc/backend_switch.h) when it loads it at run time.
// RfcLastErrorEx is rfc/rfc_error.h's. Internal tables (It*) and installed
// structures (RfcInstallStructure) stay the classic library's (rfc/itab.h,
// rfc/type_registry.h), and so does the error record.
//
// RfcOpenEx splits the connection string into its ID=value words (as the
// classic library does) and hands each on as a connection parameter of the
// same name, so that the keys a current system needs (MSHOST, MSSERV,
// R3NAME, GROUP, SAPROUTER, SNC_*) reach SAP's library as they stand; TRACE
// stays here, and SIMDB and TIMEOUT go to the stand-in of the API only
// (nwrfc/api_table.h). RfcCall describes the function module, creates a
// function, sets each import and each row of each table by the typed
// setters (nwrfc/value_convert.h) and invokes it; RfcReceive takes the
// exports and tables back by the typed getters and hands on what the call
// ended with: an ABAP exception (its name), a runtime error, a failure. A
// parameter or table the function's description does not have (names match
// in exact case) is refused with the parameter's name. After a runtime
// error or an ABAP message SAP's library has closed the connection; the
// adapter logs on again with the same parameters at the next operation on
// the handle, so that the handle goes on as with the classic library.
// Connections are opened, used and closed on several threads side by side
// (each connection on one thread at a time): handles and the table of open
// connections are taken under a lock.
// With TRACE=1 each operation writes one line to the standard error stream,
// as the classic library does.
//
// Owns: the open connections with their logon parameters (wiped when the
// connection goes), the function of a call whose results wait, and the
// exception text handed back (valid until the next call).
#ifndef VORTEL_NWRFC_BINDING_H
#define VORTEL_NWRFC_BINDING_H

#include "core/rfc_binding.h"

RfcHandle NwrfcBindingOpenEx(const char *connection, RfcErrorRecord *error);
void NwrfcBindingClose(RfcHandle handle);
int NwrfcBindingCall(RfcHandle handle, const char *function, RfcParameter *sending,
                     RfcTable *tables);
int NwrfcBindingReceive(RfcHandle handle, RfcParameter *receiving, RfcTable *tables,
                        char **exception);
int NwrfcBindingListen(RfcHandle handle);

#endif
