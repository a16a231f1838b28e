// The command run as a process: usage text, exit codes and streams of the
// command line alone (no logon reached).
#include "tests/support/expected_usage.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

ProcessResult vortel(std::vector<std::string> words) {
  words.insert(words.begin(), CommandPath("vortel"));
  return RunProcess(words);
}

TEST(VortelUsage, HelpOptionsPrintTheUsageTextExactly) {
  for (const char *option : {"-?", "-h", "-H"}) {
    SCOPED_TRACE(option);
    ProcessResult r = vortel({option});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.stdoutText, PlatformText(kExpectedUsage));
    EXPECT_EQ(r.stderrText, "");
  }
}

TEST(VortelUsage, WordsAfterTheHelpOptionAreNotRead) {
  ProcessResult r = vortel({"-c", "CLIENT=000", "-h", "-O", "P,s"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.stdoutText, PlatformText(kExpectedUsage));
  EXPECT_EQ(r.stderrText, "");
}

struct Ending {
  const char *title;
  std::vector<std::string> words;
  int exitCode;
  const char *stderrText;
};

// Without connection parameters the logon fails at once with an empty
// message line; format errors end the command before any logon.
const Ending kEndings[] = {
    {"no arguments", {}, 1, "\n"},
    {"stray words only", {"hello", "world"}, 1, "\n"},
    {"output piece without '='", {"-F", "F", "-O", "P,s"}, 1, "Format error: P,s\n"},
    {"import without '=' stops before the rest", {"-I", "X", "-O", "P,w=f"}, 1, "Format error: X\n"},
    {"table value naming nothing", {"-T", ",,"}, 1, "Format error: ,,\n"},
    {"value missing at the end", {"-F"}, 1, "\n"},
};

TEST(VortelExit, CodesAndStreams) {
  for (const Ending &e : kEndings) {
    SCOPED_TRACE(e.title);
    ProcessResult r = vortel(e.words);
    EXPECT_EQ(r.exitCode, e.exitCode);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.stdoutText, "");
    EXPECT_EQ(r.stderrText, PlatformText(e.stderrText));
  }
}

} // namespace
