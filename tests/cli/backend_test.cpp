// The backend a command takes: the classic library by default, SAP's NW RFC
// library when VORTEL_NWRFC_LIBRARY names it (the stand-in's shared library
// passes every command-line test that way, in their .nwrfc variants). A
// named library that cannot serve (missing, of the wrong kind, lacking a
// function of the API) ends each command before the logon with exit code 1
// and one message that names the library and why; the classic library is
// never taken instead.
#include "tests/support/process.h"
#include "tests/support/vortel_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

ProcessResult withLibrary(const std::string &library, const std::string &command,
                          std::vector<std::string> words) {
  std::vector<std::string> argv{"env", "VORTEL_NWRFC_LIBRARY=" + library, CommandPath(command)};
  argv.insert(argv.end(), words.begin(), words.end());
  return RunProcess(argv);
}

TEST(VortelBackend, ANamedLibraryThatCannotServeStopsBeforeTheLogon) {
#ifdef VORTEL_TEST_NWRFC_BACKEND
  GTEST_SKIP() << "this build links its NW RFC library";
#endif
  if (CommandsAreWindows())
    GTEST_SKIP() << "the Windows build loads sapnwrfc.dll, and no stand-in DLL is built to load yet";
  TempDir dir;
  WriteBytes(dir.path() / "libsapnwrfc.so", "no library\n");
  const std::string missing = BuildPath("no-such-folder/libsapnwrfc.so");
  const std::string notNwrfc = BuildPath("not_nwrfc/libvortel_not_nwrfc.so");
  struct Case {
    std::string library;
    std::string why; // what the message says after the library's name
  } cases[] = {
      {missing, " cannot be loaded: " + missing + ": cannot open shared object file"},
      // A folder stands for the SDK's file in it; this one is no library.
      {dir.path().string(), " cannot be loaded: " + dir.file("libsapnwrfc.so") + ": "},
      {notNwrfc, " has no function RfcOpenConnection: it is not SAP's NW RFC library "
                 "(libsapnwrfc.so), or a release too old for vortel"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.library);
    std::string file = c.library == dir.path().string() ? dir.file("libsapnwrfc.so") : c.library;
    std::string message = "The NW RFC library " + file + c.why;

    ProcessResult r = withLibrary(c.library, "vortel", {"-c", kLogon, "-F", "STFC_CONNECTION"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.stdoutText, "");
    EXPECT_EQ(r.stderrText.rfind("RFC_ERROR_PROGRAM\n" + message, 0), 0u) << r.stderrText;
    EXPECT_EQ(std::count(r.stderrText.begin(), r.stderrText.end(), '\n'), 2) << r.stderrText;

    r = withLibrary(c.library, "vortel-table", {"-c", kLogon, "-t", "SCARR", "--parallel", "2"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.stdoutText, "");
    EXPECT_NE(r.stderrText.find("logon failed: RFC_ERROR_PROGRAM " + message), std::string::npos)
        << r.stderrText;
  }
}

// vortel's own keys for the simulated system never reach SAP's library: SIMDB
// is refused with it, TIMEOUT checked and left out. (The stand-in without
// its mark stands for SAP's library; the command runs embedded, so that the
// connection string is the one written here.)
TEST(VortelBackend, TheSimulatedSystemsKeysNeverReachSapsLibrary) {
#ifdef VORTEL_TEST_NWRFC_BACKEND
  GTEST_SKIP() << "this build links its NW RFC library";
#endif
  const std::string sap = BuildPath("nwrfcsdk-unmarked/lib");
  auto run = [&](const std::string &connection) {
    return RunProcess({"env", "VORTEL_NWRFC_LIBRARY=" + sap, BuildPath("bin/vortel"), "-c",
                       connection, "-F", "RFCPING"});
  };
  ProcessResult r = run(kLogon + " SIMDB=demo.db");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.stderrText, "RFC_INVALID_PARAMETER\nSIMDB names a simulated system, which SAP's NW RFC "
                          "library cannot reach\n");
  r = run(kLogon + " TIMEOUT=0");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.stderrText.rfind("RFC_INVALID_PARAMETER\nTIMEOUT", 0), 0u) << r.stderrText;
  r = run(kLogon + " TIMEOUT=30");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
}

} // namespace
