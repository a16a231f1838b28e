// The examples of the README's guide, run as written: every command of its
// console blocks runs in one working directory, in order (files written by
// one are there for the next), with the built commands first on the path,
// and prints exactly what the README shows after it (standard output and
// standard error together).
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

// The README of the source tree this test was compiled from.
std::string Readme() {
  std::filesystem::path source(__FILE__);
  return ReadBytes(source.parent_path().parent_path().parent_path() / "README.md");
}

TEST(Readme, GuideExamplesRunAsShown) {
  std::vector<Example> examples = GuideExamples(Readme());
  ASSERT_GE(examples.size(), 15u);
  TempDir dir;
  const char *path = std::getenv("PATH");
  const std::string search = CommandSearchPath() + ":" + (path ? path : "");
  for (const Example &example : examples) {
    SCOPED_TRACE(example.command);
    ProcessResult r = RunProcess(
        {"env", "PATH=" + search, "sh", "-c", "{ " + example.command + "\n} 2>&1"}, std::nullopt,
        dir.path().string());
    EXPECT_EQ(r.stdoutText, example.output);
    EXPECT_EQ(r.stderrText, "");
  }
}

} // namespace
