// Logon, connection parameters, the life of a connection and its failures,
// through the operations of the RFC library against the test system
// (embedded, or served to the Windows build).
#include "tests/support/rfc_client.h"
#include "tests/support/test_system.h"

#include <gtest/gtest.h>

#include <string>

namespace {

int Ping(RfcHandle handle) {
  RfcParameter none[] = {{}};
  RfcTable tables[] = {{}};
  char *exception = nullptr;
  return RfcCallReceive(handle, "RFCPING", none, none, tables, &exception);
}

// A fresh in-memory system for tests that lock users, and again afterwards
// so that later tests of this process find the seed state. A served system
// is shared by the whole run and cannot start over: such tests skip there.
class RfcLogonFresh : public ::testing::Test {
protected:
  void SetUp() override { Fresh(); }
  void TearDown() override { Fresh(); }
  static void Fresh() {
    std::string error;
    ASSERT_TRUE(TestSystemUse("46C", &error)) << error;
  }
};

TEST(RfcLogon, ConnectionParameters) {
  const std::string bad = "Name or password is incorrect (repeat logon)";
  struct Case {
    const char *connection;
    const char *key; // null: the logon succeeds
    std::string message;
  } cases[] = {
      {"CLIENT=800 USER=DEMO PASSWD=welcome", nullptr, ""},
      {"client=800 user=demo passwd=welcome lang=en", nullptr, ""},
      {"  USER=DEMO\tPASSWD=welcome  ", nullptr, ""},                 // the default client
      {"CLIENT=800 USER=\"DEMO\" PASSWD=\"welcome\"", nullptr, ""},   // quoted values
      {"CLIENT=800 USER=DEMO PASSWD=welcome LANG= TRACE=0", nullptr, ""}, // empty value: not given
      {"CLIENT=800 USER=DEMO PASSWD=welcome LANG=de", nullptr, ""},
      {"CLIENT=800 USER=DEMO PASSWD=Welcome", "RFC_ERROR_LOGON_FAILURE", bad},
      {"CLIENT=800 USER=NOBODY PASSWD=welcome", "RFC_ERROR_LOGON_FAILURE", bad},
      {"CLIENT=000 USER=DEMO PASSWD=welcome", "RFC_ERROR_LOGON_FAILURE", bad},
      {"CLIENT=800 PASSWD=welcome", "RFC_ERROR_LOGON_FAILURE", bad},
      {"CLIENT=999 USER=DEMO PASSWD=welcome", "RFC_ERROR_LOGON_FAILURE",
       "Client is not available in this system"},
      {"CLIENT=800 USER=DEMO PASSWD=welcome SECRETKEY=welcome", "RFC_INVALID_PARAMETER",
       "Unknown key SECRETKEY in the connection parameters"},
      {"CLIENT=800 USER=DEMO PASSWDX=0A0B0C0D", "RFC_INVALID_PARAMETER",
       "Unknown key PASSWDX in the connection parameters"},
      {"CLIENT=800 USER=DEMO welcome", "RFC_INVALID_PARAMETER",
       "Entry 3 of the connection parameters has no '='"},
      {"CLIENT=800 =welcome", "RFC_INVALID_PARAMETER",
       "Entry 2 of the connection parameters has no key"},
      {"USER=DEMO PASSWD=\"wel come", "RFC_INVALID_PARAMETER",
       "The value of PASSWD has no closing '\"'"},
      {"USER=DEMO PASSWD=\"wel\"come", "RFC_INVALID_PARAMETER",
       "The value of PASSWD goes on after its closing '\"'"},
      {"USER=DEMO user=X PASSWD=welcome", "RFC_INVALID_PARAMETER",
       "Key USER is given more than once"},
      {"CLIENT=8000 USER=DEMO PASSWD=welcome", "RFC_INVALID_PARAMETER",
       "CLIENT must be three digits"},
      {"USER=DEMO PASSWD=welcome LANG=FR", "RFC_INVALID_PARAMETER", "LANG must be E, D, EN or DE"},
      {"USER=DEMO PASSWD=welcome TRACE=yes", "RFC_INVALID_PARAMETER", "TRACE must be 0 or 1"},
      {"USER=DEMO PASSWD=welcome SYSNR=0", "RFC_INVALID_PARAMETER", "SYSNR must be two digits"},
      {"USER=DEMO PASSWD=welcome TIMEOUT=0", "RFC_INVALID_PARAMETER",
       "TIMEOUT must be a number of seconds from 1 to 86400"},
      {"USER=DEMO PASSWD=welcome TIMEOUT=1x", "RFC_INVALID_PARAMETER",
       "TIMEOUT must be a number of seconds from 1 to 86400"},
  };
  for (const Case &c : cases) {
    // Parameters the library refuses never reach a system.
    const bool checkedHere = c.key != nullptr && std::string(c.key) == "RFC_INVALID_PARAMETER";
    const std::string connection = checkedHere ? c.connection : TestSystemLogon(c.connection);
    RfcErrorRecord error{};
    RfcHandle handle = RfcOpenEx(connection.c_str(), &error);
    if (c.key == nullptr) {
      EXPECT_NE(handle, 0u) << c.connection << ": " << error.message;
      EXPECT_EQ(Ping(handle), kRfcOk) << c.connection;
      RfcClose(handle);
      continue;
    }
    EXPECT_EQ(handle, 0u) << c.connection;
    EXPECT_EQ(std::string(error.key), c.key) << c.connection;
    EXPECT_EQ(std::string(error.message), c.message) << c.connection;
    // No message ever shows the password, and RfcLastErrorEx tells the same.
    EXPECT_EQ(std::string(error.message).find("welcome"), std::string::npos) << c.connection;
    EXPECT_EQ(std::string(error.message).find("wel"), std::string::npos) << c.connection;
    EXPECT_EQ(LastKey(), c.key);
    EXPECT_EQ(LastMessage(), c.message);
  }
}

TEST(RfcLogon, NullConnectionStringAndNullRecord) {
  EXPECT_EQ(RfcOpenEx(nullptr, nullptr), 0u);
  EXPECT_EQ(LastKey(), "RFC_INVALID_PARAMETER");
  RfcHandle handle = RfcOpenEx(TestSystemLogon(kDemoLogon).c_str(), nullptr);
  EXPECT_NE(handle, 0u);
  RfcClose(handle);
}

TEST_F(RfcLogonFresh, FiveFailedLogonsInARowLockTheUser) {
  if (TestSystemIsServed())
    GTEST_SKIP() << "locks the demo user, whom only a new embedded system sets free; "
                    "the served system is shared by the whole run";
  const std::string wrong = "CLIENT=800 USER=DEMO PASSWD=wrong";
  // Four failures, then a success: the count starts again.
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(TestConnection(wrong).handle, 0u);
  EXPECT_NE(TestConnection().handle, 0u);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(TestConnection(wrong).handle, 0u);
  EXPECT_NE(TestConnection().handle, 0u) << "the count was reset by the success";
  for (int i = 0; i < 5; ++i) {
    TestConnection failed(wrong);
    EXPECT_EQ(failed.handle, 0u);
    EXPECT_EQ(std::string(failed.error.message), "Name or password is incorrect (repeat logon)");
  }
  TestConnection locked;
  EXPECT_EQ(locked.handle, 0u) << "the right password no longer helps";
  EXPECT_EQ(std::string(locked.error.key), "RFC_ERROR_LOGON_FAILURE");
  EXPECT_EQ(std::string(locked.error.message),
            "User is locked. Please notify the person responsible");
  // Other users are not touched.
  EXPECT_NE(TestConnection("CLIENT=800 USER=RESTRICTED PASSWD=restricted").handle, 0u);
}

TEST_F(RfcLogonFresh, DroppedPartnerFailsCallsAndChecks) {
  if (TestSystemIsServed())
    GTEST_SKIP() << kTestSystemNoDrop;
  TestConnection dropped;
  TestConnection other;
  ASSERT_NE(dropped.handle, 0u);
  ASSERT_EQ(Ping(dropped.handle), kRfcOk);
  EXPECT_EQ(RfcListen(dropped.handle), 0);
  TestSystemDropConnection(dropped.handle);
  RfcParameter none[] = {{}};
  RfcTable tables[] = {{}};
  EXPECT_EQ(RfcCall(dropped.handle, "STFC_CONNECTION", none, tables), kRfcFailure);
  EXPECT_EQ(LastKey(), "RFC_ERROR_COMMUNICATION");
  EXPECT_EQ(Ping(dropped.handle), kRfcFailure);
  EXPECT_EQ(RfcListen(dropped.handle), 1);
  EXPECT_EQ(Ping(other.handle), kRfcOk) << "only that connection is gone";
}

TEST_F(RfcLogonFresh, ANewSystemEndsTheConnectionsToTheOld) {
  if (TestSystemIsServed())
    GTEST_SKIP() << "only the embedded system is replaced by a new one; a served system stays";
  TestConnection before;
  ASSERT_EQ(Ping(before.handle), kRfcOk);
  std::string error;
  ASSERT_TRUE(TestSystemUse("31I", &error)) << error;
  EXPECT_EQ(Ping(before.handle), kRfcFailure);
  EXPECT_EQ(Ping(TestConnection().handle), kRfcOk);
  EXPECT_FALSE(TestSystemUse("40B", &error));
}

TEST(RfcConnection, CallAndReceiveInTwoHalves) {
  TestConnection c;
  RfcParameter none[] = {{}};
  RfcTable tables[] = {{}};
  char *exception = nullptr;
  EXPECT_EQ(RfcReceive(c.handle, none, tables, &exception), kRfcFailure) << "no call sent";
  EXPECT_EQ(LastKey(), "RFC_ERROR_PROGRAM");
  ASSERT_EQ(RfcCall(c.handle, "RFCPING", none, tables), kRfcOk);
  EXPECT_EQ(RfcCall(c.handle, "RFCPING", none, tables), kRfcFailure) << "an answer waits";
  EXPECT_EQ(LastMessage(), "The call of RFCPING still waits for its answer");
  EXPECT_EQ(RfcListen(c.handle), 0);
  EXPECT_EQ(RfcReceive(c.handle, none, tables, &exception), kRfcOk);
  EXPECT_EQ(RfcReceive(c.handle, none, tables, &exception), kRfcFailure);
}

TEST(RfcConnection, UnknownHandlesAndNames) {
  RfcParameter none[] = {{}};
  RfcTable tables[] = {{}};
  char *exception = nullptr;
  for (RfcHandle handle : {0u, 999999u}) {
    EXPECT_EQ(RfcCall(handle, "RFCPING", none, tables), kRfcFailure);
    EXPECT_EQ(LastKey(), "RFC_ERROR_PROGRAM");
    EXPECT_EQ(RfcReceive(handle, none, tables, &exception), kRfcFailure);
    EXPECT_EQ(RfcCallReceive(handle, "RFCPING", none, none, tables, &exception), kRfcFailure);
    EXPECT_EQ(RfcListen(handle), 1);
    RfcClose(handle); // nothing to close: no effect
  }
  TestConnection c;
  EXPECT_EQ(RfcCall(c.handle, nullptr, none, tables), kRfcFailure);
  // Null lists are empty lists.
  EXPECT_EQ(RfcCallReceive(c.handle, "RFCPING", nullptr, nullptr, nullptr, nullptr), kRfcOk);
  // A closed handle is gone.
  RfcHandle closed = RfcOpenEx(TestSystemLogon(kDemoLogon).c_str(), nullptr);
  RfcClose(closed);
  EXPECT_EQ(RfcCall(closed, "RFCPING", none, tables), kRfcFailure);
}

TEST(RfcConnection, UnknownFunctionModuleIsASystemException) {
  TestConnection c;
  RfcParameter none[] = {{}};
  RfcTable tables[] = {{}};
  char *exception = nullptr;
  EXPECT_EQ(RfcCallReceive(c.handle, "Z_NO_SUCH_MODULE", none, none, tables, &exception),
            kRfcSysException);
  ASSERT_NE(exception, nullptr);
  EXPECT_STREQ(exception, "CALL_FUNCTION_NOT_FOUND");
  EXPECT_EQ(LastKey(), "CALL_FUNCTION_NOT_FOUND");
  EXPECT_EQ(LastMessage(), "Function module \"Z_NO_SUCH_MODULE\" not found");
  EXPECT_EQ(Ping(c.handle), kRfcOk) << "the connection lives on";
}

TEST(RfcConnection, RightsToCallFunctionModules) {
  TestConnection limited(TestSystemLogon("CLIENT=800 USER=LIMITED PASSWD=limited"));
  ASSERT_NE(limited.handle, 0u);
  EXPECT_EQ(Ping(limited.handle), kRfcOk);
  RfcParameter none[] = {{}};
  RfcTable tables[] = {{}};
  char *exception = nullptr;
  EXPECT_EQ(RfcCallReceive(limited.handle, "STFC_CONNECTION", none, none, tables, &exception),
            kRfcSysException);
  EXPECT_EQ(LastKey(), "RFC_NO_AUTHORITY");
  EXPECT_EQ(LastMessage(), "No RFC authorization for function module STFC_CONNECTION");
  TestTable params("PARAMS", 208);
  EXPECT_EQ(CallWithTable(limited.handle, "RFC_GET_FUNCTION_INTERFACE", "FUNCNAME",
                          Fixed("RFCPING", 30), "PARAMS", 0, params.itab, &exception),
            kRfcOk);
}

TEST(RfcConnection, CallsAreCountedPerFunctionModule) {
  TestConnection c;
  TestSystemResetCounts();
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(Ping(c.handle), kRfcOk);
  char *exception = nullptr;
  RfcParameter none[] = {{}};
  RfcTable tables[] = {{}};
  RfcCallReceive(c.handle, "rfc_system_info", none, none, tables, &exception);
  RfcCallReceive(c.handle, "Z_NO_SUCH_MODULE", none, none, tables, &exception);
  EXPECT_EQ(TestSystemCallCount("RFCPING"), 3);
  EXPECT_EQ(TestSystemCallCount("RFC_SYSTEM_INFO"), 1);
  // A name no module has is answered before the counters keep anything of
  // it; a served system's log, which the served count reads, still names
  // the refused call.
  EXPECT_EQ(TestSystemCallCount("Z_NO_SUCH_MODULE"), TestSystemIsServed() ? 1 : 0);
  EXPECT_EQ(TestSystemCallCount("STFC_CONNECTION"), 0);
  TestSystemResetCounts();
  EXPECT_EQ(TestSystemCallCount("RFCPING"), 0);
}

TEST(RfcConnection, TraceNamesOperationsNeverValues) {
  testing::internal::CaptureStderr();
  {
    TestConnection c(TestSystemLogon("CLIENT=800 USER=DEMO PASSWD=welcome TRACE=1"));
    ASSERT_NE(c.handle, 0u);
    EXPECT_EQ(Ping(c.handle), kRfcOk);
  }
  std::string trace = testing::internal::GetCapturedStderr();
  EXPECT_NE(trace.find("logged on"), std::string::npos) << trace;
  EXPECT_NE(trace.find("RfcCall RFCPING: 0"), std::string::npos) << trace;
  EXPECT_NE(trace.find("RfcReceive RFCPING: 0"), std::string::npos) << trace;
  EXPECT_NE(trace.find("closed"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("welcome"), std::string::npos) << trace;
  testing::internal::CaptureStderr();
  EXPECT_EQ(Ping(TestConnection().handle), kRfcOk);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "no trace without TRACE=1";
}

} // namespace
