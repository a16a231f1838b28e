// Simulated systems kept in SIMDB files: creation on first logon and by
// vortel-sim, the release of the file, state that outlives the process's
// connections, files that are no system, and what the file never holds.
#include "sim/engine/control.h"
#include "sim/engine/db.h"
#include "tests/support/expected_usage.h"
#include "tests/support/process.h"
#include "tests/support/read_table_call.h"
#include "tests/support/rfc_client.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/sim_file_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class SimStore : public ::testing::Test {
protected:
  std::string File(const std::string &name) { return dir_.File(name); }
  static std::string Logon(const std::string &file, const std::string &rest = "USER=DEMO PASSWD=welcome") {
    return "SIMDB=\"" + file + "\" " + rest;
  }
  static std::string Contents(const std::string &file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }
  // A new SIMDB file of release 46C, changed by sql as an older build or
  // another program would leave it.
  static void CreateChanged(const std::string &file, const char *sql) {
    std::string error;
    ASSERT_TRUE(SimControlCreateDatabase(file, "46C", &error)) << error;
    SimDb db;
    ASSERT_TRUE(db.Open(file, false, &error)) << error;
    ASSERT_TRUE(db.Execute(sql, &error)) << error;
  }
  static std::string Release(RfcHandle handle) {
    std::string info(200, ' ');
    RfcParameter none[] = {{}};
    RfcParameter receiving[] = {{"RFCSI_EXPORT", 12, kRfcTypeChar, 200, &info[0]}, {}};
    RfcTable tables[] = {{}};
    char *exception = nullptr;
    EXPECT_EQ(RfcCallReceive(handle, "RFC_SYSTEM_INFO", none, receiving, tables, &exception),
              kRfcOk);
    return info.substr(111, 3);
  }

  SimFileDir dir_{"simstore"};
};

TEST_F(SimStore, FirstLogonCreatesAndSeedsTheFile) {
  std::string file = File("new db.sqlite"); // a path with a blank, in quotes
  {
    TestConnection c(Logon(file));
    ASSERT_NE(c.handle, 0u) << c.error.message;
    EXPECT_EQ(Release(c.handle), "46C");
    EXPECT_EQ(Define(c.handle, false, "RFCTEST").length, 144);
  }
  std::string bytes = Contents(file);
  EXPECT_GT(bytes.size(), 0u);
  // Salted hashes only: no demo password in the file, in any form.
  for (const char *password : {"welcome", "restricted", "limited", "admin123"})
    EXPECT_EQ(bytes.find(password), std::string::npos) << password;
  EXPECT_NE(bytes.find("$y$"), std::string::npos);
}

// The file holds password hashes: whoever creates it, only its owner may
// read it, whatever the process's file mode mask allows.
TEST_F(SimStore, NewFilesAreTheOwnersAlone) {
  mode_t mask = ::umask(022);
  std::string byLogon = File("logon.db"), byControl = File("control.db"), error;
  {
    TestConnection c(Logon(byLogon));
    EXPECT_NE(c.handle, 0u) << c.error.message;
  }
  EXPECT_TRUE(SimControlCreateDatabase(byControl, "46C", &error)) << error;
  ::umask(mask);
  for (const std::string &file : {byLogon, byControl}) {
    struct stat status;
    ASSERT_EQ(::stat(file.c_str(), &status), 0) << file;
    EXPECT_EQ(status.st_mode & 0777, 0600u) << file;
  }
}

TEST_F(SimStore, AnEmptyFileCountsAsNew) {
  std::string file = File("empty.db");
  std::ofstream(file).close();
  TestConnection c(Logon(file));
  EXPECT_NE(c.handle, 0u) << c.error.message;
}

TEST_F(SimStore, ReleaseOfTheFile) {
  std::string file = File("r3.db");
  std::string error;
  ASSERT_TRUE(SimControlCreateDatabase(file, "31I", &error)) << error;
  EXPECT_FALSE(SimControlCreateDatabase(file, "31I", &error)) << "an existing file is refused";
  EXPECT_EQ(error, "the file exists already");
  EXPECT_FALSE(SimControlCreateDatabase(File("x.db"), "99Z", &error));
  TestConnection c(Logon(file));
  ASSERT_NE(c.handle, 0u) << c.error.message;
  EXPECT_EQ(Release(c.handle), "31I");
  EXPECT_EQ(Define(c.handle, true, "RFC_FIELDS").length, 40);
  EXPECT_EQ(Define(c.handle, true, "RFC_FUNINT").length, 168);
}

TEST_F(SimStore, LocksOutliveTheConnections) {
  std::string file = File("lock.db");
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(TestConnection(Logon(file, "USER=DEMO PASSWD=bad")).handle, 0u);
  // Every connection is closed: the system is released, the file reopened.
  TestConnection again(Logon(file));
  EXPECT_EQ(again.handle, 0u);
  EXPECT_EQ(std::string(again.error.message),
            "User is locked. Please notify the person responsible");
  EXPECT_NE(TestConnection().handle, 0u) << "the in-memory system is another system";
}

TEST_F(SimStore, FilesThatAreNoSystemAreRefused) {
  std::string text = File("notes.txt");
  std::ofstream(text) << "these are not the tables you are looking for\n";
  TestConnection c(Logon(text));
  EXPECT_EQ(c.handle, 0u);
  EXPECT_EQ(std::string(c.error.key), "RFC_ERROR_COMMUNICATION");
  EXPECT_EQ(std::string(c.error.message).rfind("Cannot open the simulated system: ", 0), 0u)
      << c.error.message;
  TestConnection missingDir(Logon(dir_.path + "/no/such/dir/x.db"));
  EXPECT_EQ(missingDir.handle, 0u);
  EXPECT_EQ(std::string(missingDir.error.key), "RFC_ERROR_COMMUNICATION");
}

// A file from an older build takes this build's dictionary and function
// modules when it is attached.
TEST_F(SimStore, OlderFilesAreBroughtUpToDate) {
  std::string file = File("old.db");
  CreateChanged(file, "DELETE FROM sim_function_param WHERE funcname = 'STFC_CONNECTION';"
                      "DELETE FROM sim_function WHERE funcname = 'STFC_CONNECTION';"
                      "UPDATE sim_system SET value = '0' WHERE key = 'repository_version';");
  TestConnection c(Logon(file));
  ASSERT_NE(c.handle, 0u);
  RfcParameter none[] = {{}};
  RfcTable tables[] = {{}};
  char *exception = nullptr;
  EXPECT_EQ(RfcCallReceive(c.handle, "STFC_CONNECTION", none, none, tables, &exception), kRfcOk)
      << LastMessage();
}

// Another process holds the file locked past the bounded wait: a call and a
// logon fail as busy, and the system serves again once the lock is gone.
TEST_F(SimStore, ABusyFileFailsCallAndLogonAsBusy) {
  std::string file = File("busy.db");
  TestConnection first(Logon(file));
  ASSERT_NE(first.handle, 0u) << first.error.message;
  SimDb locker;
  std::string error;
  ASSERT_TRUE(locker.Open(file, false, &error)) << error;
  ASSERT_TRUE(locker.Execute("BEGIN EXCLUSIVE", &error)) << error;
  RfcParameter none[] = {{}};
  RfcTable tables[] = {{}};
  char *exception = nullptr;
  EXPECT_EQ(RfcCallReceive(first.handle, "RFCPING", none, none, tables, &exception),
            kRfcSysException);
  EXPECT_EQ(LastMessage(), kSimDbBusyMessage);
  TestConnection second(Logon(file)); // the system is open: the logon itself waits
  EXPECT_EQ(second.handle, 0u);
  EXPECT_EQ(std::string(second.error.key), "RFC_ERROR_SYSTEM_FAILURE");
  EXPECT_EQ(std::string(second.error.message), kSimDbBusyMessage);
  ASSERT_TRUE(locker.Execute("COMMIT", &error)) << error;
  EXPECT_EQ(RfcCallReceive(first.handle, "RFCPING", none, none, tables, &exception), kRfcOk)
      << LastMessage();
}

// A logon whose count cannot be written is refused, the right password too.
TEST_F(SimStore, ALogonThatCannotBeRecordedIsRefused) {
  std::string file = File("readonly.db");
  CreateChanged(file, "CREATE TRIGGER frozen BEFORE UPDATE ON sim_user "
                      "BEGIN SELECT RAISE(ABORT, 'frozen'); END");
  for (const char *password : {"welcome", "wrong"}) {
    TestConnection c(Logon(file, std::string("USER=DEMO PASSWD=") + password));
    EXPECT_EQ(c.handle, 0u) << password;
    EXPECT_EQ(std::string(c.error.message),
              "The logon cannot be recorded in the system's database")
        << password;
  }
}

TEST_F(SimStore, VortelSimInit) {
  std::string tool = BuildPath("bin/vortel-sim");
  std::string file = File("tool.db");
  ProcessResult made = RunProcess({tool, "init", file, "--release", "31I"});
  EXPECT_EQ(made.exitCode, 0) << made.stderrText;
  TestConnection c(Logon(file));
  EXPECT_EQ(Release(c.handle), "31I");
  ProcessResult again = RunProcess({tool, "init", file});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_NE(again.stderrText.find("the file exists already"), std::string::npos);
  ProcessResult release = RunProcess({tool, "init", File("bad.db"), "--release", "40B"});
  EXPECT_EQ(release.exitCode, 1);
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{tool}, {tool, "init"}, {tool, "frobnicate"}}) {
    ProcessResult usage = RunProcess(args);
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_EQ(usage.stderrText, kExpectedSimUsage);
  }
}

// The system's date: the one it was created with (vortel-sim init --date,
// else VORTEL_SIM_DATE), else the machine's; the demo flights lie on the
// 15th of the months before, of and after it, and STFC_CONNECTION names it.
TEST_F(SimStore, TheSystemsDate) {
  std::string tool = BuildPath("bin/vortel-sim");
  struct Case {
    const char *what, *environment, *option, *flights; // flights "": around RESPTEXT's date
  } cases[] = {
      {"--date", "20991231", "20240229", "20240115 20240215 20240315"},
      {"VORTEL_SIM_DATE", "20261231", nullptr, "20261115 20261215 20270115"},
      {"the machine's", "", nullptr, ""},
  };
  int n = 0;
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    ScopedEnvironment date("VORTEL_SIM_DATE", k.environment);
    std::string file = File("dated" + std::to_string(++n) + ".db");
    std::vector<std::string> init{tool, "init", file};
    if (k.option != nullptr)
      init.insert(init.end(), {"--date", k.option});
    ProcessResult made = RunProcess(init);
    ASSERT_EQ(made.exitCode, 0) << made.stderrText;
    TestConnection c(Logon(file));
    ASSERT_NE(c.handle, 0u);
    std::string flights;
    for (const TextRow &row : AllRows(c.handle, "SFLIGHT", {"CARRID = 'LH' AND CONNID = '0400'"}))
      flights += (flights.empty() ? "" : " ") + row.at("FLDATE");
    std::string response(255, ' ');
    RfcParameter none[] = {{}};
    RfcParameter receiving[] = {{"RESPTEXT", 8, kRfcTypeChar, 255, &response[0]}, {}};
    RfcTable tables[] = {{}};
    char *exception = nullptr;
    ASSERT_EQ(RfcCallReceive(c.handle, "STFC_CONNECTION", none, receiving, tables, &exception), kRfcOk);
    size_t at = response.find("Date: ");
    ASSERT_NE(at, std::string::npos) << response;
    std::string today = response.substr(at + 6, 8);
    if (*k.flights != '\0') {
      EXPECT_EQ(flights, k.flights);
      EXPECT_EQ(today, k.option != nullptr ? k.option : k.environment);
    } else {
      ASSERT_EQ(flights.size(), 26u) << flights;
      EXPECT_EQ(flights.substr(9, 6), today.substr(0, 6)) << "the middle flight in today's month";
    }
  }
  // Dates that are none: refused by vortel-sim, and by a process that would
  // create a system under them.
  ProcessResult badOption = RunProcess({tool, "init", File("bad1.db"), "--date", "20250229"});
  EXPECT_EQ(badOption.exitCode, 2);
  ScopedEnvironment badDate("VORTEL_SIM_DATE", "2025-02-01");
  ProcessResult badEnvironment = RunProcess({tool, "init", File("bad2.db")});
  EXPECT_EQ(badEnvironment.exitCode, 1);
  EXPECT_NE(badEnvironment.stderrText.find("VORTEL_SIM_DATE=2025-02-01 is no date YYYYMMDD"),
            std::string::npos)
      << badEnvironment.stderrText;
}

} // namespace
