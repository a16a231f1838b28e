// SimLuw: pending writes, the call's transaction, commit and rollback.
#include "sim/engine/luw.h"

#include "sim/engine/call.h"

#include <sqlite3.h>

#include <algorithm>

namespace {

// Runs one write; false when it failed, or changed no row though it must.
bool runWrite(SimDb &db, const SimLuwWrite &write) {
  SimStatement statement(db, write.sql.c_str());
  for (size_t i = 0; i < write.values.size(); ++i)
    statement.Bind(static_cast<int>(i + 1), write.values[i]);
  if (!statement.Run())
    return false;
  return !write.mustChange || sqlite3_changes(db.Handle()) > 0;
}

// The call's transaction: the write lock is taken before anything is read
// in it, so what the replay and the handler see stays as it is.
bool openTransaction(SimCall &call) {
  if (call.inTransaction)
    return true;
  if (!call.db->Execute("BEGIN IMMEDIATE", nullptr))
    return false;
  call.inTransaction = true;
  return true;
}

// Opens the call's transaction with the session's own view: its pending
// work and what the call wrote so far, replayed. A write that another
// session's commit has made impossible meanwhile is left out here; the
// commit will refuse it.
bool replayWork(SimCall &call) {
  if (!openTransaction(call))
    return false;
  auto replay = [&](const SimLuw *work) {
    if (work != nullptr)
      for (const SimLuwWrite &write : work->writes)
        runWrite(*call.db, write);
  };
  replay(call.luw);
  replay(&call.callWork);
  return !call.db->Failed();
}

// A number range interval's last number, in the system's database; made
// by the first draw in a database older than the table.
constexpr const char *kRangeTable = "CREATE TABLE IF NOT EXISTS sim_number_range("
                                    "range TEXT PRIMARY KEY, last INTEGER NOT NULL)";

// Draws the next number of range in a transaction of its own on db, where
// none may be open: the write lock orders the draws of every connection
// and process. 0 on a failure of the database.
int64_t drawCommitted(SimDb &db, const std::string &range, int64_t highestInUse) {
  int64_t number = 0;
  bool drawn = db.Immediate(
      [&] {
        if (!db.Execute(kRangeTable, nullptr))
          return false;
        {
          SimStatement last(db, "SELECT last FROM sim_number_range WHERE range = ?1");
          last.Bind(1, range);
          number = std::max(last.Row() ? last.Int(0) : 0, highestInUse) + 1;
        }
        return SimStatement(db, "INSERT OR REPLACE INTO sim_number_range(range, last) "
                                "VALUES(?1, ?2)")
            .Bind(1, range)
            .Bind(2, number)
            .Run();
      },
      nullptr);
  return drawn ? number : 0;
}

void closeTransaction(SimCall &call) {
  if (!call.inTransaction)
    return;
  call.inTransaction = false;
  if (!sqlite3_get_autocommit(call.db->Handle()))
    call.db->Execute("ROLLBACK", nullptr);
}

} // namespace

bool SimLuwBeginCall(SimCall &call) {
  if (call.luw == nullptr || call.luw->writes.empty())
    return true;
  return replayWork(call);
}

void SimLuwEndCall(SimCall &call) {
  closeTransaction(call);
  if (call.luw == nullptr)
    return;
  if (call.status == kWireSystemException) {
    call.luw->writes.clear(); // a runtime error rolls back the whole LUW
  } else {
    std::move(call.callWork.writes.begin(), call.callWork.writes.end(),
              std::back_inserter(call.luw->writes));
  }
  call.callWork.writes.clear();
}

bool SimCallWrite(SimCall &call, std::vector<SimLuwWrite> writes, size_t *failedAt) {
  *failedAt = 0;
  if (!openTransaction(call))
    return false;
  // A savepoint undoes the writes of a failed group without losing the view.
  if (!call.db->Execute("SAVEPOINT sim_write", nullptr))
    return false;
  while (*failedAt < writes.size() && runWrite(*call.db, writes[*failedAt]))
    ++*failedAt;
  bool written = *failedAt == writes.size();
  if (!written) // ROLLBACK TO keeps the savepoint; RELEASE then ends it
    call.db->Execute("ROLLBACK TO sim_write", nullptr);
  call.db->Execute("RELEASE sim_write", nullptr);
  if (!written)
    return false;
  std::move(writes.begin(), writes.end(), std::back_inserter(call.callWork.writes));
  return true;
}

bool SimLuwCommit(SimCall &call, std::string *why) {
  closeTransaction(call);
  SimLuw work;
  if (call.luw != nullptr)
    std::swap(work, *call.luw);
  std::move(call.callWork.writes.begin(), call.callWork.writes.end(),
            std::back_inserter(work.writes));
  call.callWork.writes.clear();
  if (work.writes.empty())
    return true;
  bool conflict = false;
  bool committed = call.db->Immediate(
      [&] {
        for (const SimLuwWrite &write : work.writes)
          if (!runWrite(*call.db, write)) {
            conflict = !call.db->Failed();
            return false;
          }
        return true;
      },
      why);
  if (!committed && conflict)
    *why = "the data changed since the work was done";
  return committed;
}

void SimLuwRollback(SimCall &call) {
  closeTransaction(call);
  if (call.luw != nullptr)
    call.luw->writes.clear();
  call.callWork.writes.clear();
}

int64_t SimCallDrawNumber(SimCall &call, const std::string &range, int64_t highestInUse) {
  // The draw commits at once, which the call's transaction (the session's
  // work, replayed, and never committed) must not: it is set aside for the
  // draw and replayed afterwards.
  bool reopen = call.inTransaction;
  closeTransaction(call);
  int64_t number = drawCommitted(*call.db, range, highestInUse);
  if (reopen && !replayWork(call))
    return 0;
  return number;
}
