// One SIMDB file shared by processes that run at once, files that are
// damaged, and paths that are no database file: what vortel and
// vortel-table end with, and what the file holds afterwards.
#include "sim/engine/db.h"
#include "tests/support/vortel_process.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs vortel with words `count` times at once in dir, from one shell; the
// standard output and error of each run with its exit code in the last line.
std::vector<std::string> RunAtOnce(int count, const std::vector<std::string> &words,
                                   const TempDir &dir) {
  std::string script = "i=0; while [ $i -lt " + std::to_string(count) +
                       " ]; do i=$((i+1)); (\"$0\" \"$@\"; echo \"exit $?\") >run$i.txt 2>&1 & "
                       "done; wait";
  std::vector<std::string> argv{"/bin/sh", "-c", script, CommandPath("vortel")};
  argv.insert(argv.end(), words.begin(), words.end());
  ProcessResult shell = RunProcess(argv, std::nullopt, dir.path().string());
  EXPECT_EQ(shell.exitCode, 0) << shell.stderrText;
  std::vector<std::string> runs;
  for (int i = 1; i <= count; ++i)
    runs.push_back(ReadBytes(dir.file("run" + std::to_string(i) + ".txt")));
  return runs;
}

int CountHolding(const std::vector<std::string> &runs, const std::string &text) {
  int n = 0;
  for (const std::string &run : runs)
    n += run.find(text) != std::string::npos ? 1 : 0;
  return n;
}

// One number that a query over file gives.
int64_t Query(const std::string &file, const char *sql) {
  SimDb db;
  std::string error;
  EXPECT_TRUE(db.Open(file, false, &error)) << error;
  SimStatement select(db, sql);
  EXPECT_TRUE(select.Row()) << sql;
  return select.Int(0);
}

std::string Simdb(const std::string &file, const std::string &rest = kLogon) {
  return "SIMDB=" + file + " " + rest;
}

TEST(SimdbShared, ParallelWrongPasswordsLockTheUserAfterExactlyFive) {
  TempDir dir;
  ProcessResult init = RunProcess({CommandPath("vortel-sim"), "init", dir.file("sys.db")});
  ASSERT_EQ(init.exitCode, 0) << init.stderrText;
  std::vector<std::string> runs =
      RunAtOnce(16, {"-c", Simdb("sys.db", "CLIENT=800 USER=DEMO PASSWD=guess"), "-F", "RFCPING"},
                dir);
  EXPECT_EQ(CountHolding(runs, "exit 1"), 16);
  // Five guesses were checked and counted; every later one met the lock.
  EXPECT_EQ(CountHolding(runs, "Name or password is incorrect"), 5);
  EXPECT_EQ(CountHolding(runs, "User is locked"), 11);
  EXPECT_EQ(Query(dir.file("sys.db"), "SELECT failed FROM sim_user WHERE bname = 'DEMO'"), 5);
  EXPECT_EQ(Query(dir.file("sys.db"), "SELECT locked FROM sim_user WHERE bname = 'DEMO'"), 1);
  ProcessResult right = RunVortel({"-c", Simdb("sys.db"), "-F", "RFCPING"}, dir);
  EXPECT_EQ(right.exitCode, 1);
  EXPECT_NE(right.stderrText.find("User is locked"), std::string::npos) << right.stderrText;
}

TEST(SimdbShared, FirstUsesOfANewFileTogetherAllSucceed) {
  TempDir dir;
  std::vector<std::string> runs = RunAtOnce(8, {"-c", Simdb("new.db"), "-F", "RFCPING"}, dir);
  for (const std::string &run : runs)
    EXPECT_EQ(run, "exit 0\n");
  // Created and seeded once: the demo data is there a single time.
  EXPECT_EQ(Query(dir.file("new.db"), "SELECT COUNT(*) FROM sim_user"), 4);
  EXPECT_EQ(Query(dir.file("new.db"), "SELECT COUNT(*) FROM SBOOK"), 121);
}

// A generated SBOOK with one of its leaf pages in the middle overwritten:
// the rows before it read, then the page fails.
class SimdbDamaged : public ::testing::Test {
protected:
  void SetUp() override {
    ProcessResult made = RunProcess(
        {CommandPath("vortel-sim"), "generate", dir_.file("damaged.db"), "--bookings", "3000"});
    ASSERT_EQ(made.exitCode, 0) << made.stderrText;
    int64_t leaves = Query(dir_.file("damaged.db"),
                           "SELECT COUNT(*) FROM dbstat WHERE name = 'SBOOK' AND pagetype = 'leaf'");
    ASSERT_GT(leaves, 4);
    std::string middle = "SELECT pageno FROM dbstat WHERE name = 'SBOOK' AND pagetype = 'leaf' "
                         "ORDER BY path LIMIT 1 OFFSET " + std::to_string(leaves / 2);
    int64_t page = Query(dir_.file("damaged.db"), middle.c_str());
    int64_t pageSize = Query(dir_.file("damaged.db"), "PRAGMA page_size");
    ASSERT_GT(page, 1);
    std::fstream file(dir_.file("damaged.db"), std::ios::in | std::ios::out | std::ios::binary);
    file.seekp((page - 1) * pageSize);
    file << std::string(static_cast<size_t>(pageSize), '\xA5');
    ASSERT_TRUE(file.good());
  }

  TempDir dir_;
};

TEST_F(SimdbDamaged, ReadTableFailsTheCall) {
  ProcessResult r = RunVortel({"-c", Simdb("damaged.db"), "-F", "RFC_READ_TABLE", "-I",
                               "QUERY_TABLE=SBOOK", "-I", "DELIMITER=|", "-T", "DATA,w=data.txt"},
                              dir_);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.stderrText.find("DBIF_RSQL_SQL_ERROR"), std::string::npos) << r.stderrText;
  EXPECT_NE(r.stderrText.find("database disk image is malformed"), std::string::npos);
  EXPECT_FALSE(std::ifstream(dir_.file("data.txt")).good()) << "no rows of a failed call";
}

TEST_F(SimdbDamaged, VortelTableStopsWithWholeRows) {
  ProcessResult r = RunProcess({CommandPath("vortel-table"), "-c", Simdb("damaged.db"), "-t",
                                "SBOOK", "--budget", "5000", "-o", "rows.txt"},
                               std::nullopt, dir_.path().string());
  EXPECT_EQ(r.exitCode, 2) << r.stderrText;
  EXPECT_NE(r.stderrText.find("database disk image is malformed"), std::string::npos);
  std::istringstream lines(ReadBytes(dir_.file("rows.txt")));
  int rows = 0;
  for (std::string line; std::getline(lines, line); ++rows)
    EXPECT_EQ(std::count(line.begin(), line.end(), '|'), 23) << line;
  EXPECT_GT(rows, 0);
  EXPECT_LT(rows, 3121);
}

// Paths that hold no database file fail at once, and create nothing.
TEST(SimdbPath, WhatIsNoRegularFileIsRefused) {
  if (CommandsAreWindows())
    GTEST_SKIP() << "a path the server cannot serve is refused by the command's embedded system, "
                    "which the Windows build does not have";
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("target.db", dir.file("link.db").c_str()), 0);
  ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0700), 0);
  const struct {
    const char *path;
    const char *message;
  } cases[] = {{"pipe", "the file is not a regular file"},
               {"/dev/null", "the file is not a regular file"},
               {"folder", "the file is not a regular file"},
               {"link.db", "the file is a symbolic link to a missing file"}};
  for (const auto &c : cases) {
    ProcessResult r = RunVortel({"-c", Simdb(c.path), "-F", "RFCPING"}, dir);
    EXPECT_EQ(r.exitCode, 1) << c.path;
    EXPECT_NE(r.stderrText.find(c.message), std::string::npos) << c.path << ": " << r.stderrText;
  }
  EXPECT_FALSE(std::ifstream(dir.file("target.db")).good());
}

} // namespace
