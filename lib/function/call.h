// The call of a function module (module 4, with function/function.h):
// FunctionCall in one exchange, or FunctionSend and FunctionReceive as its
// two halves. Each translates the Function's lists into the RFC library's
// parameter and table lists (new arrays, sized from the lists' counts, that
// point into the Function's values and tables: nothing is copied), calls the
// library and, when it fails, puts the error record's key text, a line feed
// and its message text into the session's message (cut to 511 characters).
//
// Owns: nothing after a call returns. The caller keeps the Session and the
// Function; the library writes received values into the exports' value
// buffers and received rows into the tables' internal tables.
//
// Results: 0 on success; otherwise the RFC library's non-zero result, or 1
// for a failure found before the library was called. Callers test against
// 0 only.
//   kErrorFunctionArgument: a null Session, Function or required list;
//   kErrorFunctionNotConnected: not connected: FunctionCall and FunctionSend
//       ask R/3 with RFCPING first (FunctionCheckConnection: the message
//       then says why); FunctionReceive needs a handle and RfcListen not
//       reporting 1;
//   kErrorFunctionAlloc: a list for the library cannot be allocated.
// Entries follow the lists from their heads (newest first); the exports are
// reset to their initial values before a receiving call; table rows already
// present are sent.
#ifndef VORTEL_FUNCTION_CALL_H
#define VORTEL_FUNCTION_CALL_H

#include "function/function.h"
#include "session/session.h"

// 1 when R/3 answers RFCPING on session's connection. Else 0 after
// recording kErrorFunctionNotConnected (kErrorFunctionArgument for a null
// session), with the session's message saying why: the ping's exception
// text, or the RFC library's error record, which names the partner that
// was lost. A session without a handle keeps its message.
int FunctionCheckConnection(Session *session);

// Imports and tables to R/3, exports and tables back, with RfcCallReceive.
int FunctionCall(Session *session, Function *function);

// Imports and tables to R/3 with RfcCall; does not wait and resets nothing.
int FunctionSend(Session *session, Function *function);

// The answer of the call sent before, with RfcListen and RfcReceive, into
// the exports and the tables. Leaves the session's message untouched unless
// the library reports a failure.
int FunctionReceive(Session *session, Function *function);

#endif
