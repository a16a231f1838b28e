// Connection: logon, calls and logoff of the classic library: the binding's
// RfcOpenEx, RfcClose, RfcCall, RfcReceive and RfcListen (declared in
// core/rfc_binding.h) as Classic* functions, which the backend switch
// (nwrfc/backend_switch.h) gives the binding's names; RfcLastErrorEx is
// rfc/rfc_error.h's.
//
// A connection handle is a number from 1 up, never reused in the process.
// RfcCall encodes the call and sends it (the embedded system answers at
// once, a served one whenever it is done); RfcReceive reads the reply as it
// arrives, each table row straight into the caller's internal table, so
// the reply is never held whole. A second call while a reply waits is
// refused. A reply that breaks off midway breaks the connection
// (RFC_ERROR_COMMUNICATION); a malformed one (RFC_ERROR_PROTOCOL) is read
// to its end and the connection goes on. Either may leave tables partly
// filled, which the caller discards.
// Results of RfcReceive and RfcCallReceive: 0 done; 1 failure (the error
// record tells why: program, communication, protocol); 2 an ABAP exception
// (its name handed back, key = name, message = its text); 3 a system
// exception (unknown function module, runtime error, no authorization).
// Values travel by the receiving side's lengths (wire/marshal.h): a
// parameter by its length and type (a type handle lays it out in fields), a
// table row by the internal table's own line length (ItLeng) and the type
// handle of the table entry (0: characters). Exports that the reply does not
// carry, and tables it does not name, keep what they held; a reply table
// replaces the rows of the caller's table. The exception name handed back
// has at most 32 characters.
// With TRACE=1 each operation writes one line to the standard error stream,
// naming the handle, the function module and the result, never a value.
//
// Owns: the open connections and the exception text it hands back (valid
// until the next call of any operation).
#ifndef VORTEL_RFC_CONNECTION_H
#define VORTEL_RFC_CONNECTION_H

#include "core/rfc_binding.h"

RfcHandle ClassicOpenEx(const char *connection, RfcErrorRecord *error);
void ClassicClose(RfcHandle handle);
int ClassicCall(RfcHandle handle, const char *function, RfcParameter *sending,
                RfcTable *tables);
int ClassicReceive(RfcHandle handle, RfcParameter *receiving, RfcTable *tables,
                   char **exception);
int ClassicListen(RfcHandle handle);

#endif
