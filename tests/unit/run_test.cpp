// RunInvocation: the run after the option scan, here only what it does with
// the connection string, which holds the password in the clear once the
// logon has rewritten a PASSWDX entry.
#include "driver/run.h"

#include "sim/engine/control.h"
#include "tests/support/in_process_run.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Gone right after the logon, whether the logon succeeded or not; the field
// texts still find the logon language.
TEST(RunTest, TheConnectionStringIsReleasedAfterTheLogon) {
  std::string error;
  ASSERT_TRUE(SimControlNewSystem("46C", &error)) << error;
  struct Case {
    std::string connection;
    int exitCode;
  } cases[] = {
      {"CLIENT=800 USER=DEMO PASSWD=welcome LANG=D", kExitSuccess},
      {"CLIENT=800 USER=DEMO PASSWD=wrong", kExitFailure},
  };
  for (const Case &c : cases) {
    Settings settings{};
    StreamCapture out, err;
    std::string connection = c.connection, function = "STFC_CONNECTION", output = "RESPTEXT,s=-";
    char *argv[] = {const_cast<char *>("vortel"), const_cast<char *>("-c"), connection.data(),
                    const_cast<char *>("-F"),     function.data(),           const_cast<char *>("-O"),
                    output.data(),                nullptr};
    ASSERT_EQ(OptionsScan(7, argv, &settings, out.file(), err.file()), kOptionsRun);
    EXPECT_EQ(RunInvocation(&settings, nullptr, out.file(), err.file()), c.exitCode) << err.text();
    EXPECT_EQ(settings.connectionString, nullptr) << c.connection;
    if (c.exitCode == kExitSuccess) {
      EXPECT_NE(out.text().find("RESPTEXT,255,0,0,0,255,"), std::string::npos) << out.text();
    }
    OptionsDestroy(&settings);
  }
}

} // namespace
