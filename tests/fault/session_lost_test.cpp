// A session whose partner is gone: the connection check says so without
// recording a code, the release queries record kErrorSessionNotConnected,
// closing only clears the handle, and a new logon on the same session works.
#include "session/session.h"

#include "core/allocator.h"
#include "core/error.h"
#include "sim/engine/control.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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
