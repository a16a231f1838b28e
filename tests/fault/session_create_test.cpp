// Allocation failures over the session's life: every failing allocation of
// SessionCreate leaves its code, releases what was taken, and a later
// allocation that succeeds gives a whole session.
#include "session/session.h"

#include "core/allocator.h"
#include "core/error.h"
#include "sim/engine/control.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The codes one failed SessionCreate records, in order, read from the trace.
std::string TracedCreate(const char *name, long failAt, Session **session) {
  testing::internal::CaptureStderr();
  ErrorSetTrace(1);
  AllocatorFailAt(failAt);
  *session = SessionCreate(name);
  AllocatorFailAt(0);
  ErrorSetTrace(0);
  std::string trace = testing::internal::GetCapturedStderr();
  const std::string on = "<Trace on>\n", off = "<Trace off>\n";
  EXPECT_EQ(trace.substr(0, on.size()), on);
  EXPECT_EQ(trace.substr(trace.size() - off.size()), off);
  return trace.substr(on.size(), trace.size() - on.size() - off.size());
}

constexpr const char *kAllocatorTrace = "> Trace: Error in Module Allocator, Error Code 0002.\n";
constexpr const char *kCreateTrace = "> Trace: Error in Module Session, Error Code 0001.\n";
constexpr const char *kAllocTrace = "> Trace: Error in Module Session, Error Code 0002.\n";
constexpr const char *kNullFreeTrace = "> Trace: Error in Module Allocator, Error Code 0004.\n";

TEST(SessionFaultTest, EachAllocationOfCreateFails) {
  struct Case {
    long failAt;
    std::string trace; // codes recorded, in order
    ErrorCode last;
  };
  // 1: the record; 2: the copy of the name (the duplicate records no code of
  // its own); 3: the systemInfo buffer. A half-built session is released
  // through SessionDestroy, whose release of the missing buffers records
  // kErrorAllocatorNullFree.
  const Case cases[] = {
      {1, std::string(kAllocatorTrace) + kCreateTrace, kErrorSessionCreate},
      {2, std::string(kAllocTrace) + kNullFreeTrace + kNullFreeTrace, kErrorAllocatorNullFree},
      {3, std::string(kAllocatorTrace) + kAllocTrace + kNullFreeTrace, kErrorAllocatorNullFree},
  };
  for (const char *name : {"NAMED", static_cast<const char *>(nullptr)}) {
    for (const Case &c : cases) {
      long live = AllocatorLiveBlocks();
      Session *session = nullptr;
      std::string trace = TracedCreate(name, c.failAt, &session);
      EXPECT_EQ(session, nullptr) << c.failAt;
      EXPECT_EQ(trace, c.trace) << c.failAt;
      EXPECT_EQ(ErrorGetLast(), c.last) << c.failAt;
      EXPECT_EQ(AllocatorLiveBlocks(), live) << c.failAt;
    }
    long live = AllocatorLiveBlocks();
    Session *session = nullptr;
    EXPECT_EQ(TracedCreate(name, 4, &session), "");
    ASSERT_NE(session, nullptr);
    SessionDestroy(session);
    EXPECT_EQ(AllocatorLiveBlocks(), live);
  }
}

// Each allocation over a whole life (create, logon, destroy) fails in turn:
// creation fails with its codes or the session works, a logon that went
// through leaves a live connection, and nothing is left behind either way.
TEST(SessionFaultTest, EachAllocationOverALogonFails) {
  std::string error;
  ASSERT_TRUE(SimControlNewSystem("46C", &error)) << error;
  for (long failAt = 1; failAt <= 40; ++failAt) {
    long live = AllocatorLiveBlocks();
    char connection[] = "CLIENT=800 USER=DEMO PASSWD=welcome";
    AllocatorFailAt(failAt);
    Session *session = SessionCreate(nullptr);
    int opened = session ? SessionOpen(session, connection) : 1;
    AllocatorFailAt(0);
    if (!session) {
      ErrorCode code = ErrorGetLast();
      EXPECT_TRUE(code == kErrorSessionCreate || code == kErrorAllocatorNullFree) << failAt << ": " << std::hex << code;
    } else if (opened == 0) {
      EXPECT_EQ(SessionIsConnected(session), 1) << failAt;
    }
    if (session)
      SessionDestroy(session);
    EXPECT_EQ(AllocatorLiveBlocks(), live) << failAt;
  }
}

} // namespace
