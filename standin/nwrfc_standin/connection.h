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
// call on it repeats why. Function descriptions are read from the system
// once per connection and function module.
//
// Owns: its connections and their descriptions, until RfcCloseConnection.
#ifndef VORTEL_NWRFC_STANDIN_CONNECTION_H
#define VORTEL_NWRFC_STANDIN_CONNECTION_H

#include "nwrfc_sdk/nwrfc_api.h"

#endif
