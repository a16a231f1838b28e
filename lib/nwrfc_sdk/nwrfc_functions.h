// NwrfcFunctions: the names of every function of the NW RFC API that the
// adapter calls (nwrfc_sdk/nwrfc_api.h declares each), as one list, so that
// the adapter's table of them (nwrfc/api_table.h), the look-up of each by
// name in a library loaded at run time, and the names the stand-in's shared
// library exports (standin/nwrfc_standin/CMakeLists.txt reads this file)
// never drift apart.
//
//   #define VORTEL_NWRFC_FUNCTION(name) ...
//   #include "nwrfc_sdk/nwrfc_functions.h"
//
// Owns: nothing.
#ifndef VORTEL_NWRFC_FUNCTION
#error "define VORTEL_NWRFC_FUNCTION(name) before including nwrfc_sdk/nwrfc_functions.h"
#endif
VORTEL_NWRFC_FUNCTION(RfcOpenConnection)
VORTEL_NWRFC_FUNCTION(RfcCloseConnection)
VORTEL_NWRFC_FUNCTION(RfcIsConnectionHandleValid)
VORTEL_NWRFC_FUNCTION(RfcGetFunctionDesc)
VORTEL_NWRFC_FUNCTION(RfcGetParameterDescByName)
VORTEL_NWRFC_FUNCTION(RfcCreateFunction)
VORTEL_NWRFC_FUNCTION(RfcDestroyFunction)
VORTEL_NWRFC_FUNCTION(RfcDescribeFunction)
VORTEL_NWRFC_FUNCTION(RfcDescribeType)
VORTEL_NWRFC_FUNCTION(RfcGetFieldCount)
VORTEL_NWRFC_FUNCTION(RfcGetFieldDescByIndex)
VORTEL_NWRFC_FUNCTION(RfcGetFieldDescByName)
VORTEL_NWRFC_FUNCTION(RfcInvoke)
VORTEL_NWRFC_FUNCTION(RfcSetChars)
VORTEL_NWRFC_FUNCTION(RfcGetChars)
VORTEL_NWRFC_FUNCTION(RfcSetNum)
VORTEL_NWRFC_FUNCTION(RfcGetNum)
VORTEL_NWRFC_FUNCTION(RfcSetDate)
VORTEL_NWRFC_FUNCTION(RfcGetDate)
VORTEL_NWRFC_FUNCTION(RfcSetTime)
VORTEL_NWRFC_FUNCTION(RfcGetTime)
VORTEL_NWRFC_FUNCTION(RfcSetBytes)
VORTEL_NWRFC_FUNCTION(RfcGetBytes)
VORTEL_NWRFC_FUNCTION(RfcSetString)
VORTEL_NWRFC_FUNCTION(RfcGetString)
VORTEL_NWRFC_FUNCTION(RfcSetInt)
VORTEL_NWRFC_FUNCTION(RfcGetInt)
VORTEL_NWRFC_FUNCTION(RfcSetInt1)
VORTEL_NWRFC_FUNCTION(RfcGetInt1)
VORTEL_NWRFC_FUNCTION(RfcSetInt2)
VORTEL_NWRFC_FUNCTION(RfcGetInt2)
VORTEL_NWRFC_FUNCTION(RfcSetInt8)
VORTEL_NWRFC_FUNCTION(RfcGetInt8)
VORTEL_NWRFC_FUNCTION(RfcSetFloat)
VORTEL_NWRFC_FUNCTION(RfcGetFloat)
VORTEL_NWRFC_FUNCTION(RfcGetStructure)
VORTEL_NWRFC_FUNCTION(RfcGetTable)
VORTEL_NWRFC_FUNCTION(RfcAppendNewRow)
VORTEL_NWRFC_FUNCTION(RfcDeleteAllRows)
VORTEL_NWRFC_FUNCTION(RfcMoveTo)
VORTEL_NWRFC_FUNCTION(RfcGetRowCount)
VORTEL_NWRFC_FUNCTION(RfcGetCurrentRow)
#undef VORTEL_NWRFC_FUNCTION
