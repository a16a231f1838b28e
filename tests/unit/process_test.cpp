// The process helper that command-line tests stand on: streams apart and
// byte for byte, standard input fed, working directory, exit codes, signals.
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RunProcess, SeparatesStreamsAndReportsTheExitCode) {
  ProcessResult r = RunProcess({"sh", "-c", "printf 'a\\0b'; printf err >&2; exit 3"});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.stdoutText, std::string("a\0b", 3));
  EXPECT_EQ(r.stderrText, "err");
}

TEST(RunProcess, FeedsLargeInputWhileDrainingOutput) {
  // More than any pipe buffer in both directions at once: a helper that
  // wrote all input before reading would deadlock here.
  std::string input;
  for (int i = 0; i < 200000; ++i)
    input += "line " + std::to_string(i) + "\n";
  ProcessResult r = RunProcess({"cat"}, input);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.stdoutText, input);
}

TEST(RunProcess, WithoutInputTheChildReadsAnEmptyStream) {
  ProcessResult r = RunProcess({"wc", "-c"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.stdoutText.find_first_not_of(" "), r.stdoutText.find('0'));
}

TEST(RunProcess, ChildThatIgnoresItsInputDoesNotHurtTheCaller) {
  ProcessResult r = RunProcess({"true"}, std::string(1 << 20, 'x'));
  EXPECT_EQ(r.exitCode, 0);
}

TEST(RunProcess, RunsInTheWorkingDirectory) {
  ProcessResult r = RunProcess({"pwd"}, std::nullopt, "/tmp");
  EXPECT_EQ(r.stdoutText, "/tmp\n");
  ProcessResult missing = RunProcess({"pwd"}, std::nullopt, "/no/such/directory");
  EXPECT_EQ(missing.exitCode, 127);
  EXPECT_NE(missing.stderrText, "");
}

TEST(RunProcess, ReportsSignalsAndProgramsThatCannotStart) {
  ProcessResult killed = RunProcess({"sh", "-c", "kill -9 $$"});
  EXPECT_EQ(killed.exitCode, -1);
  EXPECT_EQ(killed.signal, 9);
  ProcessResult absent = RunProcess({"/no/such/program"});
  EXPECT_EQ(absent.exitCode, 127);
}

} // namespace
