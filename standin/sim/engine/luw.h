// SimLuw: the logical unit of work of one session (R/3's SAP LUW).
//
// R/3's BAPIs do not commit: what a call writes stays pending in its session
// until BAPI_TRANSACTION_COMMIT makes it durable; BAPI_TRANSACTION_ROLLBACK,
// a runtime error and the end of the session (logoff, a lost connection, a
// killed client) discard it. Only that session sees its pending work.
//
// How: a session's pending work is the list of its writes (a fixed
// statement of a handler and its bound values). A database connection is
// shared by many sessions (the embedded system's one, or a server's work
// processes, each serving one request at a time), so each call of a
// session with pending work runs inside a transaction that first replays
// the pending writes and is rolled back when the call ends: the call reads
// its own work, and no other session (on any connection, nor another
// process sharing the file) ever sees it. A handler's
// writes (SimCallWrite) go into that transaction and, when the call ends
// without a runtime error, join the pending work. The commit applies the
// pending writes again in one transaction of their own, each checked
// strictly: a write that fails, or that must change a row and changes none
// (the last seat taken by a session that committed first), rolls back the
// whole commit, and the work is gone, as a failed update task loses its LUW.
//
// Numbers drawn from a number range (booking numbers) live in the system's
// database, as R/3 keeps its number range intervals: each number is drawn
// in a short transaction of its own, committed at once whether the work
// that drew it is committed or not, so that no two sessions, processes or
// servers sharing the database ever draw the same number; a rolled-back
// number leaves a gap, as in R/3.
//
// Owns: SimLuw owns its writes. The system owns each session's SimLuw; a
// call only points to it.
#ifndef VORTEL_SIM_ENGINE_LUW_H
#define VORTEL_SIM_ENGINE_LUW_H

#include "sim/engine/db.h"

#include <cstdint>
#include <string>
#include <vector>

struct SimCall;

struct SimLuwWrite {
  std::string sql;                 // a statement text fixed by the handler
  std::vector<SimSqlValue> values; // bound to ?1, ?2, ... in order
  bool mustChange = true;          // the commit fails when it changes no row
};

struct SimLuw {
  std::vector<SimLuwWrite> writes;
};

// Starts a call: with pending work in its session, opens the call's
// transaction and replays the work. false on a failure of the database.
bool SimLuwBeginCall(SimCall &call);

// Ends a call: rolls back its transaction; the call's writes join the
// session's pending work, or, after a runtime error, the session's whole
// pending work is discarded.
void SimLuwEndCall(SimCall &call);

// Runs writes, all or none, in the call's transaction (opened now when
// needed) and keeps them for the session's work. false when a statement
// failed, or changed no row though it must, with *failedAt set to its index:
// none of the writes is kept then.
bool SimCallWrite(SimCall &call, std::vector<SimLuwWrite> writes, size_t *failedAt);

// Makes the session's pending work durable in one transaction. false with
// *why set when a write failed (nothing of the work is kept then). Either
// way the session has no pending work afterwards.
bool SimLuwCommit(SimCall &call, std::string *why);

// Discards the session's pending work and the call's writes.
void SimLuwRollback(SimCall &call);

// The next number of range above highestInUse and above every number drawn
// from range in the database before, committed at once; 0 on a failure of
// the database (which the call's database remembers).
int64_t SimCallDrawNumber(SimCall &call, const std::string &range, int64_t highestInUse);

#endif
