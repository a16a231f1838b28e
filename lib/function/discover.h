// FunctionDiscover (module 4): a Function built from the interface that R/3
// reports for a function module with RFC_GET_FUNCTION_INTERFACE, with the
// layouts of structured parameters and table rows from the session's
// dictionary cache.
//
// Owns: nothing; the caller owns the result and releases it with
// FunctionDestroy. The Structures it points to belong to the session's
// dictionary cache.
#ifndef VORTEL_FUNCTION_DISCOVER_H
#define VORTEL_FUNCTION_DISCOVER_H

#include "function/function.h"
#include "session/session.h"

// Most characters of a function module name (the width of FUNCNAME).
constexpr size_t kFunctionNameMax = 30;

// A new Function with one Parameter per import (class I) and export (E) row
// and one Table per table row (T), each list in the reverse order of the
// rows; rows of other classes are left out. A scalar parameter has the type
// of its EXID letter (blank: character), INTLENGTH bytes, DECIMALS and the
// DEFAULT text as its default. A row without FIELDNAME is structured: its
// parameter points to the cached structure named by TABNAME and carries its
// type handle; when the cache cannot provide that structure the parameter
// stays a scalar of its EXID type and INTLENGTH bytes, so the call can still
// go ahead. A table row whose structure the cache cannot provide is left out.
//
// Null, with nothing left behind:
//   kErrorFunctionArgument: a null session or name, a name longer than 30
//       characters (refused, not cut), or the query function (with its FUNCNAME
//       and its PARAMS table laid out by RFC_FUNINT) cannot be built;
//   kErrorFunctionNotConnected: R/3 no longer answers where the query
//       cannot be built (the connection was lost before the dictionary cache
//       had RFC_FUNINT) or a structure was not to be had (asked once, only
//       then): the session's message says why, naming the partner;
//   kErrorFunctionCreate: the result cannot be created;
//   kErrorFunctionRemote: the call of RFC_GET_FUNCTION_INTERFACE failed (the
//       session's message holds the error key and text);
//   kErrorFunctionNotFound: the PARAMS table is gone from the query function;
//   kErrorFunctionAlloc: a list of the result, or a parameter or table of the
//       interface, cannot be created or added for lack of memory.
Function *FunctionDiscover(Session *session, const char *name);

#endif
