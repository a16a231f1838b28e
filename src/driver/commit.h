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

#include "core/charset.h"
#include "function/function.h"
#include "session/session.h"

#include <cstdio>

// 1 when RETURN of function (an export or a table) holds a message of type
// E or A; 0 when it holds none or the module has no RETURN.
int CommitReturnReportsError(Function *function);

// What became of the work of the call.
enum CommitOutcome {
  kCommitKept,    // committed: R/3 reported no error
  kCommitNotKept, // rolled back, or the commit was refused or reported E or A
  kCommitUnknown, // the connection failed after the commit was sent: R/3 may
                  // or may not have posted the work
};

// Commits or rolls back the work of function's call on session and says on
// err what went wrong when the work was not kept for certain. A rollback
// names RETURN's first message of type E or A on a line of its own (type,
// message class, number, text), as does a commit that reports one. R/3's
// texts are written in the user's character set (charset; null: as they
// come).
CommitOutcome CommitFinish(Session *session, Function *function, const Charset *charset,
                           std::FILE *err);

#endif
