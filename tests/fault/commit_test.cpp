// vortel -K's end of the work under allocation failures: whichever
// allocation of the access library fails, CommitFinish's verdict is true to
// what R/3 kept. Kept means another session sees the seat taken, not kept
// (exit code 3, on which a script may run the command again) means it does
// not; only an unknown outcome (exit code 4) may go either way.
#include "driver/commit.h"

#include "tests/support/fault_sweep.h"
#include "tests/support/flight_booking.h"
#include "tests/support/logged_on_session.h"
#include "tests/support/stream_capture.h"

#include <gtest/gtest.h>

namespace {

// A flight with seats enough for a booking in every run of both modes.
constexpr const char *kDate = "20250215";

class CommitFault : public LoggedOnTest {
protected:
  void SetUp() override {
    LoggedOnTest::SetUp();
    other_ = SessionCreate("OTHER");
    ASSERT_NE(other_, nullptr);
    ASSERT_EQ(SimLogon(other_), "");
    // The other session's first look fills its dictionary cache, which
    // then stays as it is through the sweep.
    ASSERT_GT(FreeEconomySeats(other_, kDate), 0);
  }
  void TearDown() override {
    SessionDestroy(other_);
    LoggedOnTest::TearDown();
  }
  Session *other_ = nullptr;
};

TEST_F(CommitFault, TheVerdictIsTrueToWhatR3Kept) {
  FunctionPtr booking;
  long freeBefore = 0;
  std::string err;
  FaultSweep<CommitOutcome> sweep;
  sweep.what = "CommitFinish";
  // The allocations swept are the command's own: the RFC library and the
  // simulated system run as they would, so a commit that was sent is posted
  // (their operator new failures are swept in the call and RFC tests).
  sweep.failOperatorNew = false;
  sweep.prepare = [&] {
    MarkCache();
    freeBefore = FreeEconomySeats(other_, kDate);
    booking = BookFlight(session_, kDate, "Y");
  };
  sweep.attempt = [&] {
    StreamCapture capture;
    CommitOutcome outcome = CommitFinish(session_, booking.get(), nullptr, capture.file());
    err = capture.text();
    return outcome;
  };
  sweep.accept = [&](const CommitOutcome &outcome, const FaultRun &run) {
    long taken = freeBefore - FreeEconomySeats(other_, kDate);
    SCOPED_TRACE(err);
    if (!run.injected)
      return outcome == kCommitKept && taken == 1 && err.empty();
    switch (outcome) {
    case kCommitKept:
      return taken == 1;
    case kCommitNotKept:
      return taken == 0 && !err.empty();
    case kCommitUnknown:
      return (taken == 0 || taken == 1) &&
             err.rfind("ERROR: The outcome of the commit is unknown: check R/3", 0) == 0;
    }
    return false;
  };
  // A new connection drops the work a run left uncommitted.
  sweep.cleanup = [&](CommitOutcome &) {
    booking.reset();
    RestoreCache();
    NewConnection();
  };
  SweepFaults(sweep);
}

} // namespace
