// StandinConnection: connections of the NW RFC API's stand-in and the calls
// on them (RfcOpenConnection, RfcCloseConnection,
// RfcIsConnectionHandleValid, RfcGetFunctionDesc, RfcInvoke).
//
// A connection reaches the simulated system as the classic stand-in library
// does, through rfc/'s transports and the wire codec: embedded when no
// ASHOST is given, over TCP otherwise. The connection parameters are the
// classic connection string's keys, checked as it checks them (an unknown
// key, such as MSHOST, which a real system's message server needs, is
// refused by name). RfcInvoke sends the active imports and tables of a
// function, and takes back its exports and tables; an ABAP exception is
// RFC_ABAP_EXCEPTION (key: its name), a runtime error RFC_ABAP_RUNTIME_FAILURE,
// a connection that broke off RFC_COMMUNICATION_FAILURE, and every later
// call on it repeats why. As SAP's library does: after a runtime error the
// connection is closed (every later call is RFC_COMMUNICATION_FAILURE until
// RfcCloseConnection), which RfcIsConnectionHandleValid does not notice; a
// connection whose failure it saw is RFC_OK with isValid 0; a refused logon
// is RFC_LOGON_FAILURE with key RFC_LOGON_FAILURE and the system's text; an
// unknown function module RFC_ABAP_EXCEPTION with key FU_NOT_FOUND from
// RfcGetFunctionDesc. Function descriptions are read from the system once
// per connection and function module. Connections are opened and closed
// on several threads side by side, under a lock.
//
// Owns: its connections and their descriptions, until RfcCloseConnection.
#ifndef VORTEL_NWRFC_STANDIN_CONNECTION_H
#define VORTEL_NWRFC_STANDIN_CONNECTION_H

#include "nwrfc_sdk/nwrfc_api.h"

#endif
