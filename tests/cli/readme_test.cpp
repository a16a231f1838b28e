// The examples of the README's guide, run as written: every command of its
// console blocks runs in one working directory, in order (files written by
// one are there for the next), with the built commands first on the path,
// and prints exactly what the README shows after it (standard output and
// standard error together), on a UTF-8 terminal.
#include "tests/support/vortel_process.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Example {
  std::string command;
  std::string output;
};

// The "$ " commands of the ```console blocks of the section "## Guide",
// with their continuation lines, and the lines shown after each.
std::vector<Example> GuideExamples(const std::string &readme) {
  size_t start = readme.find("\n## Guide\n");
  if (start == std::string::npos)
    return {};
  size_t end = readme.find("\n## ", start + 1);
  std::istringstream section(readme.substr(start, end - start));
  std::vector<Example> examples;
  bool inBlock = false, continued = false;
  for (std::string line; std::getline(section, line);) {
    if (!inBlock) {
      inBlock = line == "```console";
      continue;
    }
    if (line == "```") {
      inBlock = false;
    } else if (continued) {
      examples.back().command += "\n" + line;
    } else if (line.rfind("$ ", 0) == 0) {
      examples.push_back({line.substr(2), ""});
    } else {
      examples.back().output += line + "\n";
    }
    // A line ending in a backslash or a pipe goes on in the next one.
    continued = inBlock && !line.empty() && (line.back() == '\\' || line.back() == '|');
  }
  return examples;
}

// The README of the source tree under test (VORTEL_SOURCE, as every test
// that reads a source file finds it: __FILE__ may be a relative path).
std::string Readme() { return ReadBytes(SourcePath("README.md")); }

// The system date that the guide's setup exports ("export
// VORTEL_SIM_DATE=YYYYMMDD"): its examples show the data of that date.
std::string GuideDate(const std::string &readme) {
  const std::string setting = "export VORTEL_SIM_DATE=";
  size_t at = readme.find(setting);
  return at == std::string::npos ? std::string() : readme.substr(at + setting.size(), 8);
}

TEST(Readme, GuideExamplesRunAsShown) {
  if (CommandsAreWindows())
    GTEST_SKIP() << "the examples mix the shell's own lines with the commands' text-mode output; "
                    "the demo call and the case tables check the Windows build";
  const std::string readme = Readme();
  std::vector<Example> examples = GuideExamples(readme);
  ASSERT_GE(examples.size(), 15u);
  const std::string date = GuideDate(readme);
  ASSERT_EQ(date.size(), 8u) << "the guide's setup exports no VORTEL_SIM_DATE";
  TempDir dir;
  const char *path = std::getenv("PATH");
  const std::string search = CommandSearchPath() + ":" + (path ? path : "");
  for (const Example &example : examples) {
    SCOPED_TRACE(example.command);
    // The guide shows a UTF-8 terminal.
    ProcessResult r = RunProcess(
        {"env", "PATH=" + search, "LC_ALL=C.UTF-8", "VORTEL_SIM_DATE=" + date, "sh", "-c",
         "{ " + example.command + "\n} 2>&1"},
        std::nullopt,
        dir.path().string());
    EXPECT_EQ(r.stdoutText, example.output);
    EXPECT_EQ(r.stderrText, "");
  }
}

// The call of scripts/demo.sh (the README's demo), as a shell command line
// whose program is "$0".
std::string DemoCall() {
  std::string script = ReadBytes(SourcePath("scripts/demo.sh"));
  const std::string program = "./build/default/bin/vortel";
  size_t at = script.find(program);
  if (at == std::string::npos)
    return std::string();
  return "\"$0\"" + script.substr(at + program.size());
}

// The demo call prints the flight list of Lufthansa; run through the
// commands under test (over TCP, or vortel.exe under wine) it prints what the
// embedded Linux command prints, with the platform's line ends.
TEST(Readme, DemoCallPrintsTheSameRowsEverywhere) {
  std::string call = DemoCall();
  ASSERT_FALSE(call.empty());
  TempDir dir;
  ProcessResult embedded = RunProcess({"/bin/sh", "-c", call, BuildPath("bin/vortel")}, std::nullopt,
                                      dir.path().string());
  ASSERT_EQ(embedded.exitCode, 0) << embedded.stderrText;
  EXPECT_EQ(embedded.stdoutText.rfind("AIRLINEID,3,0,0,0,121,Airline code\n", 0), 0u);
  EXPECT_NE(embedded.stdoutText.find("\nLH;Lufthansa;2402;20250315;"), std::string::npos);
  ProcessResult tested = RunProcess({"/bin/sh", "-c", call, CommandPath("vortel")}, std::nullopt,
                                    dir.path().string());
  EXPECT_EQ(tested.exitCode, 0);
  EXPECT_EQ(tested.stderrText, "");
  EXPECT_EQ(tested.stdoutText, PlatformText(embedded.stdoutText));
}

} // namespace
