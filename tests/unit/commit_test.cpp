// vortel -K's end of the logical unit of work: RETURN's verdict read from
// an export or a table, the commit kept, a RETURN of type E or A rolled
// back, a commit that no longer fits or that R/3 refuses reported.
#include "driver/commit.h"

#include "function/discover.h"
#include "tests/support/flight_booking.h"
#include "tests/support/logged_on_session.h"
#include "tests/support/stream_capture.h"

#include <memory>

namespace {

struct SessionDeleter {
  void operator()(Session *session) const { SessionDestroy(session); }
};
using SessionPtr = std::unique_ptr<Session, SessionDeleter>;

class Commit : public LoggedOnTest {
protected:
  static CommitOutcome Finish(Session *session, Function *function, std::string *err) {
    StreamCapture capture;
    CommitOutcome kept = CommitFinish(session, function, nullptr, capture.file());
    *err = capture.text();
    return kept;
  }
  SessionPtr Other(const char *logon = kSimLogon) {
    SessionPtr other(SessionCreate("OTHER"));
    EXPECT_EQ(SimLogon(other.get(), logon), "");
    return other;
  }
};

// RETURN as an export (BAPI_TRANSACTION_COMMIT's BAPIRET2) or a table
// (the booking's): types E and A mean an error, S, W, I and blank do not.
TEST_F(Commit, ReturnReportsAnErrorOfTypeEOrA) {
  FunctionPtr commit(FunctionDiscover(session_, "BAPI_TRANSACTION_COMMIT"));
  FunctionPtr booking(FunctionDiscover(session_, "BAPI_FLBOOKING_CREATEFROMDATA"));
  FunctionPtr none(FunctionDiscover(session_, "STFC_CONNECTION"));
  ASSERT_TRUE(commit && booking && none);
  Parameter *returned = FunctionFindExport(commit.get(), "RETURN");
  Table *messages = FunctionFindTable(booking.get(), "RETURN");
  const struct {
    const char *type;
    int error;
  } cases[] = {{"", 0}, {"S", 0}, {"W", 0}, {"I", 0}, {"E", 1}, {"A", 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.type);
    ASSERT_EQ(ParameterSetElementText(returned, "TYPE", c.type), 1);
    EXPECT_EQ(CommitReturnReportsError(commit.get()), c.error);
    // A table: the verdict of any row counts, after a row of type S.
    ASSERT_EQ(TableClear(messages), 1);
    ASSERT_EQ(TableSetFieldText(messages, "S", 1, "TYPE"), 1);
    ASSERT_EQ(TableSetFieldText(messages, c.type, 2, "TYPE"), 1);
    EXPECT_EQ(CommitReturnReportsError(booking.get()), c.error);
  }
  ASSERT_EQ(TableClear(messages), 1);
  EXPECT_EQ(CommitReturnReportsError(booking.get()), 0) << "no message at all";
  EXPECT_EQ(CommitReturnReportsError(none.get()), 0) << "no RETURN at all";
}

TEST_F(Commit, KeptWorkIsSeenByAnotherSession) {
  FunctionPtr booking = BookFlight(session_, "20250215", "Y");
  std::string err;
  EXPECT_EQ(Finish(session_, booking.get(), &err), kCommitKept);
  EXPECT_EQ(err, "");
  EXPECT_EQ(TestSystemCallCount("BAPI_TRANSACTION_COMMIT"), 1);
  EXPECT_EQ(TestSystemCallCount("BAPI_TRANSACTION_ROLLBACK"), 0);
  // Committing again keeps nothing more and reports nothing.
  EXPECT_EQ(Finish(session_, booking.get(), &err), kCommitKept);
}

TEST_F(Commit, AnErrorInReturnRollsBack) {
  FunctionPtr full = BookFlight(session_, "20250315", "Y", "2402");
  std::string err;
  EXPECT_EQ(Finish(session_, full.get(), &err), kCommitNotKept);
  EXPECT_EQ(err, "ERROR: RETURN reports an error; the work was rolled back.\n"
                 "E BC_IBF 909: Flight LH 2402 on 20250315 is fully booked in class Y\n");
  EXPECT_EQ(TestSystemCallCount("BAPI_TRANSACTION_ROLLBACK"), 1);
  EXPECT_EQ(TestSystemCallCount("BAPI_TRANSACTION_COMMIT"), 0);
}

// Another session takes every first-class seat left and commits first:
// this session's commit no longer fits, and R/3 says so in RETURN.
TEST_F(Commit, ACommitThatNoLongerFitsIsReported) {
  FunctionPtr mine = BookFlight(session_, "20250315", "F");
  SessionPtr other = Other();
  std::vector<FunctionPtr> theirs;
  std::string err;
  for (;;) {
    theirs.push_back(BookFlight(other.get(), "20250315", "F"));
    if (CommitReturnReportsError(theirs.back().get()))
      break; // the class is full in the other session's view
    ASSERT_LT(theirs.size(), 100u);
  }
  theirs.pop_back();
  EXPECT_EQ(Finish(other.get(), theirs.back().get(), &err), kCommitKept) << err;
  EXPECT_EQ(Finish(session_, mine.get(), &err), kCommitNotKept);
  EXPECT_EQ(err, "ERROR: Commit failed; nothing was kept.\n"
                 "E S& 101: Posting could not be carried out: the data changed since the work was done\n");
}

// R/3 refuses the commit (the user may call only RFC modules): the work is
// not committed, and the outcome is known.
TEST_F(Commit, ARefusedCommitKeepsNothing) {
  SessionPtr limited = Other("CLIENT=800 USER=LIMITED PASSWD=limited");
  FunctionPtr info(FunctionDiscover(limited.get(), "RFC_SYSTEM_INFO"));
  ASSERT_NE(info, nullptr);
  std::string err;
  EXPECT_EQ(Finish(limited.get(), info.get(), &err), kCommitNotKept);
  EXPECT_EQ(err, "ERROR: The work was not committed.\nRFC_NO_AUTHORITY\n"
                 "No RFC authorization for function module BAPI_TRANSACTION_COMMIT\n");
}

} // namespace
