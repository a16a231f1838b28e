// Commit: the end of a BAPI's logical unit of work for vortel -K.
//
// R/3's BAPIs do not commit: their work stays pending in the session until
// BAPI_TRANSACTION_COMMIT makes it durable or BAPI_TRANSACTION_ROLLBACK
// (or the end of the session) discards it. After a call that succeeded,
// CommitFinish looks at the module's RETURN (an export structure or a
// table of messages, as BAPIRET2 and its forerunners hold them): no
// message of type E or A commits with WAIT = 'X' in the same session;
// otherwise the work is rolled back.
//
// Owns: the function objects of the two calls, for the length of
// CommitFinish. The caller owns the session and the called function.
#ifndef VORTEL_DRIVER_COMMIT_H
#define VORTEL_DRIVER_COMMIT_H

#include "function/function.h"
#include "session/session.h"

#include <cstdio>

// 1 when RETURN of function (an export or a table) holds a message of type
// E or A; 0 when it holds none or the module has no RETURN.
int CommitReturnReportsError(Function *function);

// Commits or rolls back the work of function's call on session and says so
// on err when nothing was kept. 1 when the work was committed; 0 when it was
// rolled back, the commit reported E or A, or its outcome is unknown (the
// connection failed during it).
int CommitFinish(Session *session, Function *function, std::FILE *err);

#endif
