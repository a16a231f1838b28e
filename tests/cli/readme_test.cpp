// The examples of the guide (docs/guide.md) and of the README's quick start,
// run as written: every command of their console blocks runs in one working
// directory, in order (files written by one are there for the next), with
// the built commands first on the path, and prints exactly what the text
// shows after it (standard output and standard error together), on a UTF-8
// terminal.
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

// The "$ " commands of the ```console blocks of a text, with their
// continuation lines, and the lines shown after each.
std::vector<Example> ConsoleExamples(const std::string &text) {
  std::istringstream lines(text);
  std::vector<Example> examples;
  bool inBlock = false, continued = false;
  for (std::string line; std::getline(lines, line);) {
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

// The section of a Markdown text under a "## " heading, up to the next one.
std::string Section(const std::string &text, const std::string &heading) {
  size_t start = text.find("\n## " + heading + "\n");
  if (start == std::string::npos)
    return std::string();
  size_t end = text.find("\n## ", start + 1);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The guide of the source tree under test (VORTEL_SOURCE, as every test
// that reads a source file finds it: __FILE__ may be a relative path).
std::string Guide() { return ReadBytes(SourcePath("docs/guide.md")); }

// The system date that the guide's setup exports ("export
// VORTEL_SIM_DATE=YYYYMMDD"): its examples show the data of that date.
std::string GuideDate(const std::string &guide) {
  const std::string setting = "export VORTEL_SIM_DATE=";
  size_t at = guide.find(setting);
  return at == std::string::npos ? std::string() : guide.substr(at + setting.size(), 8);
}

// Runs the examples in order in one fresh folder, on the guide's date.
void ExpectExamplesRunAsShown(const std::vector<Example> &examples) {
  const std::string date = GuideDate(Guide());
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

// Why the examples do not run under wine.
const char kWindowsSkip[] = "the examples mix the shell's own lines with the commands' text-mode output; "
                            "the demo call and the case tables check the Windows build";

TEST(Readme, GuideExamplesRunAsShown) {
  if (CommandsAreWindows())
    GTEST_SKIP() << kWindowsSkip;
  std::vector<Example> examples = ConsoleExamples(Guide());
  ASSERT_GE(examples.size(), 15u);
  ExpectExamplesRunAsShown(examples);
}

TEST(Readme, QuickStartRunsAsShown) {
  if (CommandsAreWindows())
    GTEST_SKIP() << kWindowsSkip;
  std::vector<Example> examples = ConsoleExamples(Section(ReadBytes(SourcePath("README.md")), "Quick start"));
  ASSERT_GE(examples.size(), 2u);
  ExpectExamplesRunAsShown(examples);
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
