// Session: creation, the PASSWDX rewrite, message texts, and the logon,
// connection check and release queries against the simulated system.
#include "session/session.h"

#include "core/allocator.h"
#include "core/error.h"
#include "core/string.h"
#include "tests/support/test_system.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A PASSWDX value of password under key, found by searching the scramble
// table (the inverse of what the logon reads); empty when a character needs
// the table's last entry, which no pair reaches.
std::string Scramble(const std::string &password, unsigned key) {
  char pair[3];
  std::snprintf(pair, sizeof pair, "%02X", key);
  std::string value = pair;
  for (unsigned char c : password) {
    unsigned index = 0;
    while (index < 256 && ((kScrambleTable[index] - key) & 0xFFu) != c)
      ++index;
    if (index >= 255)
      return std::string();
    std::snprintf(pair, sizeof pair, "%02X", index + 1);
    value += pair;
  }
  return value;
}

std::string Lower(std::string text) {
  for (char &c : text)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// SessionOpen works on a writable buffer that keeps its length.
struct Connection {
  explicit Connection(const std::string &text) : buffer(text.begin(), text.end()) { buffer.push_back('\0'); }
  char *data() { return buffer.data(); }
  std::string text() const { return std::string(buffer.data()); }
  std::vector<char> buffer;
};

class SessionTest : public ::testing::Test {
protected:
  void SetUp() override {
    liveAtStart_ = AllocatorLiveBlocks();
    session_ = SessionCreate("TEST");
    ASSERT_NE(session_, nullptr);
  }
  void TearDown() override {
    SessionDestroy(session_);
    EXPECT_EQ(AllocatorLiveBlocks(), liveAtStart_);
  }
  Session *session_ = nullptr;
  long liveAtStart_ = 0;
};

TEST(SessionCreateTest, NamedAndDefaultNames) {
  long live = AllocatorLiveBlocks();
  Session *named = SessionCreate("Mine");
  ASSERT_NE(named, nullptr);
  EXPECT_STREQ(named->name, "Mine");
  EXPECT_EQ(named->rfcHandle, 0u);
  EXPECT_EQ(named->dictionaryCache, nullptr);
  ASSERT_NE(named->systemInfo, nullptr);
  EXPECT_EQ(std::string(named->systemInfo, kSessionSystemInfoSize), std::string(kSessionSystemInfoSize, '\0'));
  EXPECT_EQ(std::string(named->message, kSessionMessageSize), std::string(kSessionMessageSize, '\0'));

  Session *unnamed = SessionCreate(nullptr);
  ASSERT_NE(unnamed, nullptr);
  std::string name = unnamed->name;
  ASSERT_EQ(name.size(), 18u) << name;
  EXPECT_EQ(name.substr(0, 8), "SESSION:");
  EXPECT_EQ(name.find_first_not_of("0123456789", 8), std::string::npos) << name;

  SessionDestroy(named);
  SessionDestroy(unnamed);
  EXPECT_EQ(AllocatorLiveBlocks(), live);
}

// Every operation refuses a null session (or a null destination) with
// kErrorSessionArgument and its failure result, and touches nothing.
TEST_F(SessionTest, NullArgumentsAreRefused) {
  char release[5];
  int16_t major = 0, minor = 0;
  char letter = 0;
  char connection[] = "USER=x";
  auto run = [&](const char *what, auto &&operation, int expected) {
    ErrorSet(0);
    int result = operation();
    EXPECT_EQ(result, expected) << what;
    EXPECT_EQ(ErrorGetLast(), kErrorSessionArgument) << what;
  };
  run("open null session", [&] { return SessionOpen(nullptr, connection); }, 1);
  run("open null string", [&] { return SessionOpen(session_, nullptr); }, 1);
  run("close", [&] { return SessionClose(nullptr); }, 0);
  run("connected", [&] { return SessionIsConnected(nullptr); }, 0);
  run("ping", [&] { return SessionPing(nullptr); }, 0);
  run("release", [&] { return SessionGetRelease(nullptr, release); }, 0);
  run("release buffer", [&] { return SessionGetRelease(session_, nullptr); }, 0);
  run("numbers", [&] { return SessionGetReleaseNumbers(nullptr, &major, &minor, &letter); }, 0);
  run("numbers major", [&] { return SessionGetReleaseNumbers(session_, nullptr, &minor, &letter); }, 0);
  run("numbers minor", [&] { return SessionGetReleaseNumbers(session_, &major, nullptr, &letter); }, 0);
  run("numbers letter", [&] { return SessionGetReleaseNumbers(session_, &major, &minor, nullptr); }, 0);
  run("destroy", [&] { SessionDestroy(nullptr); return 0; }, 0);
  EXPECT_STREQ(connection, "USER=x");
}

// A session that was never opened is not connected, and asking does not
// touch its message or the last error; closing it only succeeds.
TEST_F(SessionTest, NeverOpenedSession) {
  SessionCopyMessage(session_->message, "earlier text");
  ErrorSet(0x12345678);
  EXPECT_EQ(SessionIsConnected(session_), 0);
  EXPECT_STREQ(session_->message, "earlier text");
  EXPECT_EQ(ErrorGetLast(), 0x12345678u);
  EXPECT_EQ(SessionClose(session_), 1);
  EXPECT_EQ(session_->rfcHandle, 0u);
  char release[5] = "XXXX";
  EXPECT_EQ(SessionGetRelease(session_, release), 0);
  EXPECT_EQ(ErrorGetLast(), kErrorSessionNotConnected);
  EXPECT_STREQ(release, "XXXX");
}

// Texts longer than the message buffer are cut to 511 characters and a
// terminator; nothing is read past the error record's fixed-size fields.
TEST_F(SessionTest, LongTextsAreCutToTheMessageBuffer) {
  RfcErrorRecord error{};
  std::memset(error.key, 'K', sizeof error.key);         // no terminator at all
  std::memset(error.message, 'M', sizeof error.message); // no terminator at all
  std::memset(session_->message, 'x', kSessionMessageSize);
  SessionSetErrorMessage(session_, &error);
  std::string expected = std::string(33, 'K') + "\n" + std::string(511 - 34, 'M');
  EXPECT_EQ(std::string(session_->message), expected);

  std::memset(error.key, 0, sizeof error.key);
  std::memcpy(error.key, "RFC_ERROR_LOGON_FAILURE", 23);
  std::snprintf(error.message, sizeof error.message, "Name or password is incorrect");
  SessionSetErrorMessage(session_, &error);
  EXPECT_STREQ(session_->message, "RFC_ERROR_LOGON_FAILURE\nName or password is incorrect");

  std::string longText(2000, 'e');
  SessionCopyMessage(session_->message, longText.c_str());
  EXPECT_EQ(std::string(session_->message), std::string(511, 'e'));
  SessionCopyMessage(session_->message, nullptr);
  EXPECT_STREQ(session_->message, "");
}

// The PASSWDX entry becomes PASSWD= and the password, then blanks up to the
// end of the old value; every other entry keeps its place. The logon itself
// may fail here: only the rewritten text is looked at.
TEST_F(SessionTest, PasswdxIsRewrittenInPlace) {
  const std::string secret = Scramble("secret", 0x17);
  const std::string two = Scramble("ab", 0x03);
  const std::string longest = Scramble("0123456789abcdefghijABCDEFGHIJ!$", 0xC4);
  ASSERT_FALSE(secret.empty() || two.empty() || longest.empty());
  struct Case {
    const char *what;
    std::string before;
    std::string after;
  };
  const Case cases[] = {
      {"upper case, between entries", "USER=me PASSWDX=" + secret + " CLIENT=000",
       "USER=me PASSWD=secret" + std::string(9, ' ') + " CLIENT=000"},
      {"lower-case key and digits", "passwdx=" + Lower(secret), "PASSWD=secret" + std::string(9, ' ')},
      {"mixed-case key", "PassWdX=" + secret + " USER=me", "PASSWD=secret" + std::string(9, ' ') + " USER=me"},
      {"blanks around the equals sign", "PASSWDX =  " + two + " USER=me",
       "PASSWD=ab" + std::string(8, ' ') + " USER=me"},
      {"key pair only: empty password", "PASSWDX=7F USER=me", "PASSWD=" + std::string(3, ' ') + " USER=me"},
      {"32 characters", "PASSWDX=" + longest, "PASSWD=0123456789abcdefghijABCDEFGHIJ!$" + std::string(35, ' ')},
      {"only the first entry", "PASSWDX=" + two + " PASSWDX=" + secret,
       "PASSWD=ab" + std::string(5, ' ') + " PASSWDX=" + secret},
      {"no PASSWDX", "USER=me PASSWD=plain CLIENT=000", "USER=me PASSWD=plain CLIENT=000"},
      {"key without equals sign", "USER=me PASSWDX", "USER=me PASSWDX"},
      // Only an entry of its own is the key: its letters in another entry's
      // value are that value's.
      {"key inside another value", "USER=PASSWDX=" + two, "USER=PASSWDX=" + two},
      {"key ending another value", "USER=DEMOPASSWDX PASSWDX=" + two,
       "USER=DEMOPASSWDX PASSWD=ab" + std::string(5, ' ')},
      {"key inside a quoted value", "USER=\"a PASSWDX=" + two + "\" PASSWDX=" + two,
       "USER=\"a PASSWDX=" + two + "\" PASSWD=ab" + std::string(5, ' ')},
  };
  for (const Case &c : cases) {
    Connection connection(c.before);
    SessionOpen(session_, connection.data());
    EXPECT_EQ(connection.text(), c.after) << c.what;
    EXPECT_EQ(connection.text().size(), c.before.size()) << c.what;
    EXPECT_EQ(std::string(session_->message).find("INVALID_PASSWDX"), std::string::npos) << c.what;
  }
}

// A PASSWDX value that StringUnscramble could not read whole stops the logon
// before the RFC library sees it: the text stays as it was, the message names
// PASSWDX and never shows the value.
TEST_F(SessionTest, InvalidPasswdxStopsTheLogon) {
  const std::string secret = Scramble("secret", 0x17);
  const std::string tooLong = Scramble(std::string(33, 'p'), 0x21);
  ASSERT_EQ(tooLong.size(), 68u);
  // The pair that stands for the NUL character under key 0x40.
  unsigned nulIndex = 0;
  while ((kScrambleTable[nulIndex] & 0xFFu) != 0x40)
    ++nulIndex;
  char nulPair[3];
  std::snprintf(nulPair, sizeof nulPair, "%02X", nulIndex + 1);
  ASSERT_LT(nulIndex, 255u);
  struct Case {
    const char *what;
    std::string value; // as it stands after PASSWDX=
    std::string rest;
  };
  const Case cases[] = {
      {"odd digit count", secret.substr(0, secret.size() - 1), " USER=me"},
      {"a single digit", "7", ""},
      {"not hexadecimal", "12G4A0", " USER=me"},
      {"pair 00", secret.substr(0, 4) + "00" + secret.substr(4), ""},
      {"pair standing for NUL", std::string("40") + nulPair, ""},
      {"33 characters", tooLong, " USER=me"},
      {"nothing at the end", "", ""},
      {"only blanks", "", "    "},
      // Passwords that the rewritten text could not carry as one plain
      // value: a blank or tab would end it there and make the rest an
      // entry of its own, a leading double quote would open a quoted value.
      {"a blank in the password", Scramble("pass SIMDB=x", 0x17), " USER=me"},
      {"a tab in the password", Scramble("pass\tword", 0x17), ""},
      {"a leading double quote", Scramble("\"secret\"", 0x17), " USER=me"},
  };
  for (const Case &c : cases) {
    const std::string before = "USER=me PASSWDX=" + c.value + c.rest;
    Connection connection(before);
    ErrorSet(0);
    EXPECT_EQ(SessionOpen(session_, connection.data()), 1) << c.what;
    EXPECT_EQ(ErrorGetLast(), kErrorSessionArgument) << c.what;
    EXPECT_EQ(connection.text(), before) << c.what;
    EXPECT_EQ(session_->rfcHandle, 0u) << c.what;
    std::string message = session_->message;
    EXPECT_EQ(message.rfind("INVALID_PASSWDX\n", 0), 0u) << c.what << ": " << message;
    EXPECT_NE(message.find("PASSWDX", 16), std::string::npos) << c.what << ": " << message;
    if (c.value.size() > 1) {
      EXPECT_EQ(message.find(c.value), std::string::npos) << c.what << ": " << message;
    }
  }
  // Text other than blanks between the key and the first "=" would be
  // overwritten by the password.
  Connection stray("PASSWDX USER=" + secret);
  EXPECT_EQ(SessionOpen(session_, stray.data()), 1);
  EXPECT_EQ(stray.text(), "PASSWDX USER=" + secret);
  EXPECT_EQ(std::string(session_->message).rfind("INVALID_PASSWDX\n", 0), 0u);
}

constexpr const char *kDemoLogon = "CLIENT=800 USER=DEMO PASSWD=welcome";

// A fresh in-memory system per test where it is embedded, so failed-logon
// counts never lock the demo user across tests; a served one sees each
// failure followed by a successful logon.
class SessionLogonTest : public SessionTest {
protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(TestSystemUse("46C", &error)) << error;
    SessionTest::SetUp();
  }
  void Logon(const std::string &text) {
    Connection connection(TestSystemLogon(text));
    ASSERT_EQ(SessionOpen(session_, connection.data()), 0) << session_->message;
  }
};

// A logon reads the system information once; the session is then
// connected and tells its release.
TEST_F(SessionLogonTest, LogonReadsTheRelease) {
  Logon(kDemoLogon);
  EXPECT_NE(session_->rfcHandle, 0u);
  EXPECT_STREQ(session_->message, "");
  EXPECT_EQ(TestSystemCallCount("RFC_SYSTEM_INFO"), 1);
  EXPECT_EQ(SessionIsConnected(session_), 1);
  EXPECT_EQ(SessionPing(session_), 1);
  char release[5];
  std::memset(release, 'x', sizeof release);
  ASSERT_EQ(SessionGetRelease(session_, release), 1);
  EXPECT_EQ(std::string(release, 3), "46C");
  EXPECT_EQ(release[4], '\0');
  int16_t major = 0, minor = 0;
  char letter = 0;
  ASSERT_EQ(SessionGetReleaseNumbers(session_, &major, &minor, &letter), 1);
  EXPECT_EQ(major, 4);
  EXPECT_EQ(minor, 6);
  EXPECT_EQ(letter, 'C');
}

TEST_F(SessionLogonTest, ReleaseThreeSystem) {
  std::string error;
  ASSERT_TRUE(TestSystemUse("31I", &error)) << error;
  Logon(kDemoLogon);
  int16_t major = 0, minor = 0;
  char letter = 0;
  ASSERT_EQ(SessionGetReleaseNumbers(session_, &major, &minor, &letter), 1);
  EXPECT_EQ(major, 3);
  EXPECT_EQ(minor, 1);
  EXPECT_EQ(letter, 'I');
}

// A refused logon leaves handle 0, code kErrorSessionRemote and the error
// record's key text and message text on two lines; the password is never in it.
TEST_F(SessionLogonTest, RefusedLogons) {
  struct Case {
    const char *what;
    const char *connection;
    const char *message;
  };
  const Case cases[] = {
      {"wrong password", "CLIENT=800 USER=DEMO PASSWD=wrong9",
       "RFC_ERROR_LOGON_FAILURE\nName or password is incorrect (repeat logon)"},
      {"unknown user", "CLIENT=800 USER=NOBODY PASSWD=wrong9",
       "RFC_ERROR_LOGON_FAILURE\nName or password is incorrect (repeat logon)"},
      {"unknown client", "CLIENT=123 USER=DEMO PASSWD=welcome",
       "RFC_ERROR_LOGON_FAILURE\nClient is not available in this system"},
  };
  for (const Case &c : cases) {
    Connection connection(TestSystemLogon(c.connection));
    ErrorSet(0);
    EXPECT_EQ(SessionOpen(session_, connection.data()), 1) << c.what;
    EXPECT_EQ(ErrorGetLast(), kErrorSessionRemote) << c.what;
    EXPECT_EQ(session_->rfcHandle, 0u) << c.what;
    EXPECT_STREQ(session_->message, c.message) << c.what;
    EXPECT_EQ(SessionIsConnected(session_), 0) << c.what;
  }
}

// The scrambled password logs on in either letter case of key and digits.
TEST_F(SessionLogonTest, PasswdxLogon) {
  const std::string value = Scramble("welcome", 0x6B);
  ASSERT_FALSE(value.empty());
  for (const std::string &entry : {"PASSWDX=" + value, "passwdx=" + Lower(value)}) {
    Connection connection(TestSystemLogon("CLIENT=800 USER=DEMO " + entry));
    EXPECT_EQ(SessionOpen(session_, connection.data()), 0) << entry << ": " << session_->message;
    EXPECT_EQ(connection.text(),
              TestSystemLogon("CLIENT=800 USER=DEMO PASSWD=welcome" + std::string(10, ' ')));
    EXPECT_EQ(SessionIsConnected(session_), 1) << entry;
  }
}

// A second logon on a connected session closes the first connection; so
// does destroying the session.
TEST_F(SessionLogonTest, ReopenAndDestroyCloseTheConnection) {
  char exception[kSessionMessageSize];
  Logon(kDemoLogon);
  RfcHandle first = session_->rfcHandle;
  Logon(kDemoLogon);
  RfcHandle second = session_->rfcHandle;
  EXPECT_NE(second, first);
  EXPECT_NE(SessionPingRemote(first, exception), 0);
  EXPECT_EQ(SessionPingRemote(second, exception), 0);
  SessionDestroy(session_);
  session_ = SessionCreate(nullptr);
  ASSERT_NE(session_, nullptr);
  EXPECT_NE(SessionPingRemote(second, exception), 0);
}

// The connection check clears an earlier error text; closing logs off.
TEST_F(SessionLogonTest, CheckClearsTheMessageAndCloseLogsOff) {
  Logon(kDemoLogon);
  SessionCopyMessage(session_->message, "RFC_ERROR_OLD\nan earlier failure");
  EXPECT_EQ(SessionIsConnected(session_), 1);
  EXPECT_EQ(std::string(session_->message, kSessionMessageSize), std::string(kSessionMessageSize, '\0'));
  RfcHandle handle = session_->rfcHandle;
  EXPECT_EQ(SessionClose(session_), 1);
  EXPECT_EQ(session_->rfcHandle, 0u);
  char exception[kSessionMessageSize];
  EXPECT_NE(SessionPingRemote(handle, exception), 0);
  // A closed session pinged with handle 0: the RFC library says no.
  EXPECT_EQ(SessionPing(session_), 0);
  EXPECT_EQ(SessionIsConnected(session_), 0);
}

// A session whose connection check fails still gives its connection back:
// a call sent without its reply being read, and a session whose handle the
// partner no longer knows, are both closed on destroy and on a new logon.
TEST_F(SessionLogonTest, ClosesTheConnectionWhateverTheCheckSays) {
  char exception[kSessionMessageSize];
  Logon(kDemoLogon);
  RfcHandle pending = session_->rfcHandle;
  RfcParameter none[] = {{}};
  RfcTable tables[] = {{}};
  ASSERT_EQ(RfcCall(pending, "RFCPING", none, tables), kRfcOk);
  EXPECT_EQ(SessionIsConnected(session_), 0); // the unread reply fails the check
  Logon(kDemoLogon);
  EXPECT_NE(RfcListen(pending), 0) << "the first connection is still open";
  RfcHandle second = session_->rfcHandle;
  ASSERT_EQ(RfcCall(second, "RFCPING", none, tables), kRfcOk);
  SessionDestroy(session_);
  session_ = SessionCreate(nullptr);
  ASSERT_NE(session_, nullptr);
  EXPECT_NE(RfcListen(second), 0) << "the destroyed session's connection is still open";
  EXPECT_NE(SessionPingRemote(second, exception), 0);
}

} // namespace
