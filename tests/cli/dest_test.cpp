// DEST=NAME in the connection string, as vortel and vortel-table run it:
// the entry NAME of saprfc.ini (or of the file RFC_INI names) gives the keys
// the string leaves out, the string's own keys win, and over TCP the
// profile's ASHOST and SYSNR reach the server. A missing file, an unknown
// or doubled entry, an unknown key, a line of another form and a password
// in the file end the command with 1 before any call, naming the file and
// the entry, never a value.
#include "tests/support/scoped_environment.h"
#include "tests/support/server_process.h"
#include "tests/support/vortel_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Two entries: the demo user in English, and one whose user does not exist
// and whose language is German, for the string to override.
const std::string kProfiles = "* profiles of the demo system\n"
                              "DEST=DEMO\n"
                              "TYPE=A\n"
                              "CLIENT=800\n"
                              "USER=DEMO\n"
                              "LANG=E\n"
                              "\n"
                              "# another\n"
                              "dest = Other \n"
                              "type=a\n"
                              "client=800\n"
                              "user=NOBODY\n"
                              "lang=DE\n";

std::vector<std::string> Connection(const std::string &connection) {
  return {"-c", connection, "-F", "STFC_CONNECTION", "-O", "RESPTEXT,w=-", "-D", ";"};
}

// What STFC_CONNECTION's RESPTEXT names after its clock: the logon, with
// one line feed whatever the platform's line end.
std::string Logon(const std::string &resptext) {
  size_t at = resptext.find("Logon_Data: ");
  if (at == std::string::npos)
    return resptext;
  std::string logon = resptext.substr(at + 12);
  return logon.substr(0, logon.find_first_of("\r\n")) + "\n";
}

TEST(Dest, TheProfileGivesWhatTheStringLeavesOut) {
  ScopedEnvironment defaultFile("RFC_INI", "");
  const struct {
    const char *title;
    std::string connection;
    std::string logon;
  } kCases[] = {
      {"found", "DEST=DEMO PASSWD=welcome", "800/DEMO/E\n"},
      {"any letter case of the name and the key", "dest=demo PASSWD=welcome", "800/DEMO/E\n"},
      {"the string's user and language win", "USER=DEMO DEST=Other LANG=E PASSWD=welcome", "800/DEMO/E\n"},
      {"the profile's language", "DEST=Other USER=DEMO PASSWD=welcome", "800/DEMO/D\n"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.title);
    TempDir dir;
    WriteBytes(dir.path() / "saprfc.ini", kProfiles);
    ProcessResult r = RunVortel(Connection(c.connection), dir);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(Logon(r.stdoutText), c.logon);
  }
}

TEST(Dest, RfcIniNamesTheFileAndVortelTableTakesItToo) {
  TempDir dir;
  WriteBytes(dir.path() / "profiles.txt", kProfiles);
  ScopedEnvironment named("RFC_INI", dir.file("profiles.txt"));
  TempDir elsewhere;
  ProcessResult r = RunVortel(Connection("DEST=DEMO PASSWD=welcome"), elsewhere);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Logon(r.stdoutText), "800/DEMO/E\n");
  ProcessResult table = RunProcess({CommandPath("vortel-table"), "-c", "DEST=DEMO PASSWD=welcome", "-t", "SCARR",
                                    "-f", "CARRID", "-n", "2"},
                                   std::nullopt, elsewhere.path().string());
  EXPECT_EQ(table.exitCode, 0) << table.stderrText;
  EXPECT_EQ(table.stdoutText, "AA\nAZ\n");
}

// The logon's message: the RFC library's key, then its text.
std::string Refused(const std::string &text) { return "RFC_INVALID_PARAMETER\n" + text + "\n"; }

TEST(Dest, RefusedProfilesEndBeforeAnyCall) {
  ScopedEnvironment defaultFile("RFC_INI", "");
  const std::string kHead = "DEST=X\nTYPE=A\nCLIENT=800\n";
  const std::string kEntry = "Entry DEST=X of saprfc.ini: ";
  const struct {
    const char *title;
    std::string file; // empty: no saprfc.ini
    std::string message;
  } kCases[] = {
      {"no file", "", "DEST=X names an entry of saprfc.ini, which cannot be read (set RFC_INI to name another file)"},
      {"no such entry", "DEST=Y\nTYPE=A\n", "saprfc.ini holds no entry DEST=X"},
      {"the entry twice", kHead + "DEST=x\nTYPE=A\n", "Line 4 of saprfc.ini begins a second entry DEST=X"},
      {"a password", kHead + "PASSWD=secret\n",
       kEntry + "PASSWD is refused: passwords stay out of files; give PASSWDX (from vortel-passwdx) in the "
                "connection parameters"},
      {"a scrambled password", kHead + "passwdx=0A1B\n",
       kEntry + "PASSWDX is refused: passwords stay out of files; give PASSWDX (from vortel-passwdx) in the "
                "connection parameters"},
      {"an unknown key", kHead + "GWHOST=h\n", kEntry + "Unknown key GWHOST in the connection parameters"},
      {"a key twice", kHead + "CLIENT=801\n", kEntry + "Key CLIENT is given more than once"},
      {"a bad value", "DEST=X\nTYPE=A\nSYSNR=7\n", kEntry + "SYSNR must be two digits"},
      {"another type", "DEST=X\nTYPE=B\n", kEntry + "only TYPE=A (an application server, ASHOST and SYSNR) is supported"},
      {"no type", "DEST=X\nCLIENT=800\n", "Entry DEST=X of saprfc.ini has no TYPE=A"},
      {"a line without '='", kHead + "USER DEMO\n", "Line 4 of saprfc.ini is no KEY=value line"},
      {"a key before any entry", "CLIENT=800\n" + kHead, "Line 1 of saprfc.ini comes before the first DEST= line"},
      {"a line too long", kHead + "USER=" + std::string(5000, 'U') + "\n", "Line 4 of saprfc.ini is longer than 4096 characters"},
      {"a line of NUL bytes", kHead + std::string(5000, '\0'), "Line 4 of saprfc.ini is longer than 4096 characters"},
      {"a line of 4096 characters and a carriage return", kHead + "*" + std::string(4095, 'c') + "\r\n",
       "Line 4 of saprfc.ini is longer than 4096 characters"},
      {"a file beyond 65536 bytes", kHead + [] {
         std::string comments;
         while (comments.size() <= 65536)
           comments += "* a comment line of the profile file\n";
         return comments;
       }(), "saprfc.ini is longer than 65536 bytes"},
  };
  for (const auto &c : kCases) {
    FileMap inputs;
    if (!c.file.empty())
      inputs["saprfc.ini"] = c.file;
    ExpectVortelCase({c.title, Connection("DEST=X USER=DEMO PASSWD=welcome"), inputs, {}, 1, "",
                      Refused(c.message), {}});
  }
  // A line of 4096 characters is one the file may hold: the line after it
  // is the one refused.
  ExpectVortelCase({"a line of 4096 characters", Connection("DEST=X USER=DEMO PASSWD=welcome"),
                    {{"saprfc.ini", kHead + "*" + std::string(4095, 'c') + "\nUSER DEMO\n"}}, {}, 1, "",
                    Refused("Line 5 of saprfc.ini is no KEY=value line"), {}});
  // DEST names the profile once.
  ExpectVortelCase({"DEST twice", Connection("DEST=X DEST=X USER=DEMO PASSWD=welcome"), {{"saprfc.ini", kHead}}, {},
                    1, "", Refused("Key DEST is given more than once"), {}});
}

// A device that never ends is refused at its first line's limit.
TEST(Dest, AnEndlessFileIsRefusedAtTheFirstByteBeyondTheLimit) {
  if (CommandsAreWindows())
    GTEST_SKIP() << "Windows has no /dev/zero";
  ScopedEnvironment named("RFC_INI", "/dev/zero");
  ExpectVortelCase({"RFC_INI=/dev/zero", Connection("DEST=X USER=DEMO PASSWD=welcome"), {}, {}, 1, "",
                    Refused("Line 1 of /dev/zero is longer than 4096 characters"), {}});
}

// The profile's LANG gives the field texts of s= files as a LANG of the
// string would, and the string's own LANG wins over it.
TEST(Dest, TheProfilesLanguageGivesTheFieldTexts) {
  ScopedEnvironment defaultFile("RFC_INI", "");
  const std::vector<std::string> describe{"-F", "BAPI_FLIGHT_GETDETAIL", "-I", "AIRLINEID=LH", "-I",
                                          "CONNECTIONID=0400", "-I", "FLIGHTDATE=20250215", "-O",
                                          "AVAILIBILITY,s=-"};
  auto run = [&](const std::string &connection, const std::string &profiles) {
    std::vector<std::string> words{"-c", connection};
    words.insert(words.end(), describe.begin(), describe.end());
    TempDir dir;
    WriteBytes(dir.path() / "saprfc.ini", profiles);
    ProcessResult r = RunVortel(words, dir);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(r.stderrText, "");
    return r.stdoutText;
  };
  const std::string english = run(kLogon + " LANG=E", "");
  const std::string german = run(kLogon + " LANG=D", "");
  const std::string none = run(kLogon, "");
  ASSERT_NE(english.find(",Seats in economy class"), std::string::npos) << english;
  ASSERT_NE(english, german);
  const std::string noLanguage = "DEST=N\nTYPE=A\nCLIENT=800\nUSER=DEMO\n";
  const struct {
    const char *title;
    std::string connection;
    std::string profiles;
    const std::string &expected;
  } kCases[] = {
      {"the profile's LANG=E", "DEST=DEMO PASSWD=welcome", kProfiles, english},
      {"the profile's lang=DE", "DEST=Other USER=DEMO PASSWD=welcome", kProfiles, german},
      {"the string's LANG wins", "DEST=Other USER=DEMO LANG=E PASSWD=welcome", kProfiles, english},
      {"a profile without LANG", "DEST=N PASSWD=welcome", noLanguage, none},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(run(c.connection, c.profiles), c.expected);
  }
}

// The profile's ASHOST and SYSNR reach a server of this test's own: the
// command runs as built, not through the served wrapper, which would add
// its own host to the string.
TEST(Dest, OverTcpTheProfileNamesTheServer) {
  if (CommandsAreWindows())
    GTEST_SKIP() << "vortel.exe starts only through the tests' wine wrapper, which names a server of its own";
  TempDir dir;
  ServerProcess server;
  std::string why;
  ASSERT_TRUE(server.Start(BuildPath("bin/vortel-sim"), "", dir.path().string(), &why)) << why;
  WriteBytes(dir.path() / "saprfc.ini", "DEST=SIM\nTYPE=A\nASHOST=127.0.0.1\nSYSNR=" + server.Sysnr() +
                                            "\nCLIENT=800\nUSER=DEMO\n");
  ScopedEnvironment defaultFile("RFC_INI", "");
  ProcessResult r = RunProcess({BuildPath("bin/vortel"), "-c",
                                "DEST=SIM PASSWD=welcome", "-F", "STFC_CONNECTION", "-I", "REQUTEXT=over TCP", "-O",
                                "ECHOTEXT,w=-", "-D", ";"},
                               std::nullopt, dir.path().string());
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(r.stdoutText, "over TCP\n");
  EXPECT_EQ(server.Stop(SIGTERM), 0);
  EXPECT_NE(server.Log().find("DEMO call STFC_CONNECTION ok"), std::string::npos) << server.Log();
}

} // namespace
