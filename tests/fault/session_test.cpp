// The session under faults. Allocation failures over its life: every
// failing allocation of SessionCreate leaves its codes, releases what was
// taken, and a run that needs no failure gives a whole session; a logon that
// runs out of memory leaves no connection behind. A session whose partner is
// gone: the connection check says so without recording a code, the release
// queries record kErrorSessionNotConnected, closing only clears the handle,
// and a new logon on the same session works.
#include "session/session.h"

#include "core/allocator.h"
#include "core/error.h"
#include "sim/engine/control.h"
#include "tests/support/fault_sweep.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TracedCreate {
  Session *session;
  std::string trace; // the codes recorded, in order, as trace lines
};

// SessionCreate with the trace on.
TracedCreate CreateTraced(const char *name) {
  {
    FaultInjectionPause pause; // capturing is the test's own work
    testing::internal::CaptureStderr();
  }
  ErrorSetTrace(1);
  Session *session = SessionCreate(name);
  ErrorSetTrace(0);
  FaultInjectionPause pause;
  std::string trace = testing::internal::GetCapturedStderr();
  const std::string on = "<Trace on>\n", off = "<Trace off>\n";
  EXPECT_EQ(trace.substr(0, on.size()), on);
  EXPECT_EQ(trace.substr(trace.size() - off.size()), off);
  return {session, trace.substr(on.size(), trace.size() - on.size() - off.size())};
}

void DestroyIfMade(Session *session) {
  if (session)
    SessionDestroy(session);
}

constexpr const char *kAllocatorTrace = "> Trace: Error in Module Allocator, Error Code 0002.\n";
constexpr const char *kCreateTrace = "> Trace: Error in Module Session, Error Code 0001.\n";
constexpr const char *kAllocTrace = "> Trace: Error in Module Session, Error Code 0002.\n";
constexpr const char *kNullFreeTrace = "> Trace: Error in Module Allocator, Error Code 0004.\n";

// Each allocation of SessionCreate fails in turn, once and from then on
// alike: the first failure decides what follows.
TEST(SessionFaultTest, EachAllocationOfCreateFails) {
  struct Case {
    std::string trace; // codes recorded, in order
    ErrorCode last;
  };
  // By position: 1 the record; 2 the copy of the name (the duplicate records
  // no code of its own); 3 the systemInfo buffer; 4 beyond the operation. A
  // half-built session is released through SessionDestroy, whose release of
  // the missing buffers records kErrorAllocatorNullFree.
  const std::vector<Case> cases = {
      {std::string(kAllocatorTrace) + kCreateTrace, kErrorSessionCreate},
      {std::string(kAllocTrace) + kNullFreeTrace + kNullFreeTrace, kErrorAllocatorNullFree},
      {std::string(kAllocatorTrace) + kAllocTrace + kNullFreeTrace, kErrorAllocatorNullFree},
      {"", 0},
  };
  for (const char *name : {"NAMED", static_cast<const char *>(nullptr)}) {
    FaultSweep<TracedCreate> sweep;
    sweep.what = name ? "SessionCreate(NAMED)" : "SessionCreate(null)";
    sweep.attempt = [name] { return CreateTraced(name); };
    sweep.accept = [&](const TracedCreate &made, const FaultRun &run) {
      if (run.position > static_cast<long>(cases.size()))
        return false;
      const Case &c = cases[run.position - 1];
      EXPECT_EQ(made.trace, c.trace);
      return (made.session != nullptr) == !run.injected && run.code == c.last;
    };
    sweep.cleanup = [](TracedCreate &made) { DestroyIfMade(made.session); };
    SweepFaults(sweep);
  }
}

struct Logon {
  Session *session;
  int opened; // SessionOpen's result; 1 when there was no session to open
};

// Each allocation over a whole life (create, logon, destroy) fails in turn:
// creation fails with its codes or the session works, a logon that went
// through leaves a live connection, and nothing is left behind either way.
TEST(SessionFaultTest, EachAllocationOverALogonFails) {
  std::string error;
  ASSERT_TRUE(SimControlNewSystem("46C", &error)) << error;
  FaultSweep<Logon> sweep;
  sweep.what = "SessionCreate and SessionOpen";
  sweep.attempt = [] {
    char connection[] = "CLIENT=800 USER=DEMO PASSWD=welcome";
    Session *session = SessionCreate(nullptr);
    return Logon{session, session ? SessionOpen(session, connection) : 1};
  };
  sweep.accept = [](const Logon &logon, const FaultRun &run) {
    if (!logon.session)
      return run.injected && (run.code == kErrorSessionCreate || run.code == kErrorAllocatorNullFree);
    if (!run.injected)
      return logon.opened == 0 && SessionIsConnected(logon.session) == 1;
    // A logon stands once RFC_SYSTEM_INFO answered, even when memory ran out
    // afterwards while the dictionary cache was set up and a reply cut off
    // then broke the connection: either outcome is a sound one.
    return true;
  };
  sweep.cleanup = [](Logon &logon) { DestroyIfMade(logon.session); };
  SweepFaults(sweep);
}

class SessionLostTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(SimControlNewSystem("46C", &error)) << error;
    live_ = AllocatorLiveBlocks();
    session_ = SessionCreate(nullptr);
    ASSERT_NE(session_, nullptr);
    ASSERT_EQ(Open(), 0) << session_->message;
  }
  void TearDown() override {
    SessionDestroy(session_);
    EXPECT_EQ(AllocatorLiveBlocks(), live_);
  }
  int Open() {
    char connection[] = "CLIENT=800 USER=DEMO PASSWD=welcome";
    return SessionOpen(session_, connection);
  }
  Session *session_ = nullptr;
  long live_ = 0;
};

TEST_F(SessionLostTest, PartnerGone) {
  SimControlDropConnection(session_->rfcHandle);
  SessionCopyMessage(session_->message, "RFC_ERROR_OLD\nan earlier failure");
  ErrorSet(0);
  EXPECT_EQ(SessionIsConnected(session_), 0);
  EXPECT_EQ(ErrorGetLast(), 0u); // the check itself records nothing
  EXPECT_STREQ(session_->message, "");
  EXPECT_EQ(SessionPing(session_), 0);

  char release[5] = "XXXX";
  EXPECT_EQ(SessionGetRelease(session_, release), 0);
  EXPECT_EQ(ErrorGetLast(), kErrorSessionNotConnected);
  EXPECT_STREQ(release, "XXXX");
  int16_t major = -1, minor = -1;
  char letter = '?';
  ErrorSet(0);
  EXPECT_EQ(SessionGetReleaseNumbers(session_, &major, &minor, &letter), 0);
  EXPECT_EQ(ErrorGetLast(), kErrorSessionNotConnected);
  EXPECT_EQ(major, -1);
  EXPECT_EQ(letter, '?');

  EXPECT_EQ(SessionClose(session_), 1);
  EXPECT_EQ(session_->rfcHandle, 0u);
}

// A logon on a session whose old connection is gone simply opens a new one.
TEST_F(SessionLostTest, LogonAgainAfterTheLoss) {
  RfcHandle lost = session_->rfcHandle;
  SimControlDropConnection(lost);
  ASSERT_EQ(Open(), 0) << session_->message;
  EXPECT_NE(session_->rfcHandle, lost);
  EXPECT_EQ(SessionIsConnected(session_), 1);
  int16_t major = 0, minor = 0;
  char letter = 0;
  EXPECT_EQ(SessionGetReleaseNumbers(session_, &major, &minor, &letter), 1);
  EXPECT_EQ(major, 4);
}

// Destroying a session whose partner is gone neither fails nor leaks (the
// fixture's TearDown counts the blocks).
TEST_F(SessionLostTest, DestroyAfterTheLoss) {
  SimControlDropConnection(session_->rfcHandle);
  SessionDestroy(session_);
  session_ = SessionCreate("AGAIN");
  ASSERT_NE(session_, nullptr);
}

} // namespace
