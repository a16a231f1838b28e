// The manual pages (docs/man/*.1.in, configured into the build's man/) and
// the bash completion (src/completion/vortel.bash) of every command: the
// pages format without a warning, and the options each page lists, and
// those the completion offers, are the options the command takes: its
// option table (vortel, vortel-table) or its usage (vortel-sim,
// vortel-passwdx), so that an option added to one and not to the others
// fails here.
#include "driver/options.h"
#include "tests/support/process.h"
#include "tests/support/vortel_process.h"
#include "tools/table_dump_options.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Options = std::set<std::string>;

const char *const kCommands[] = {"vortel", "vortel-table", "vortel-sim", "vortel-passwdx"};

// The words that begin with '-' in text, without the brackets and bars of a
// usage line around them ("[-h | --help]" gives -h and --help).
Options DashWords(const std::string &text) {
  Options words;
  std::istringstream in(text);
  for (std::string word; in >> word;) {
    size_t start = word.find_first_not_of("[(|");
    if (start == std::string::npos || word[start] != '-')
      continue;
    size_t end = word.find_first_of("]|)", start);
    std::string option = word.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (option.size() > 1)
      words.insert(option);
  }
  return words;
}

// The options command takes, from its own table or usage.
Options OptionsOf(const std::string &command) {
  Options options;
  if (command == "vortel") {
    for (int c = 1; c < 256; ++c)
      if (OptionsIsKnownLetter(static_cast<char>(c)))
        options.insert(std::string("-") + static_cast<char>(c));
    options.insert({"--help", "--version"});
  } else if (command == "vortel-table") {
    for (size_t i = 0; i < kTableDumpOptionCount; ++i) {
      if (kTableDumpOptions[i].letter != '\0')
        options.insert(std::string("-") + kTableDumpOptions[i].letter);
      options.insert(std::string("--") + kTableDumpOptions[i].name);
    }
  } else {
    ProcessResult help = RunProcess({BuildPath("bin/" + command), "--help"});
    EXPECT_EQ(help.exitCode, 0) << command;
    std::string text = help.stdoutText;
    if (command == "vortel-passwdx") // its usage line; the rest is prose
      text = text.substr(0, text.find('\n'));
    options = DashWords(text);
  }
  return options;
}

std::string ManualPage(const std::string &command) { return BuildPath("man/" + command + ".1"); }

// The options a page lists: each bold "\-x" or "\-\-name" in the tag line
// of a .TP paragraph.
Options PageOptions(const std::string &page) {
  Options options;
  std::istringstream lines(ReadBytes(page));
  bool tag = false;
  for (std::string line; std::getline(lines, line);) {
    if (tag) {
      for (size_t at = line.find("\\fB\\-"); at != std::string::npos; at = line.find("\\fB\\-", at + 1)) {
        std::string word = line.substr(at + 3, line.find("\\fR", at) - at - 3), option;
        for (size_t i = 0; i < word.size(); ++i)
          if (!(word[i] == '\\' && i + 1 < word.size() && word[i + 1] == '-'))
            option += word[i];
        options.insert(option);
      }
    }
    tag = line == ".TP";
  }
  return options;
}

TEST(ManualPages, FormatWithoutWarnings) {
  for (const char *command : kCommands) {
    SCOPED_TRACE(command);
    ProcessResult r = RunProcess({"env", "MANWIDTH=80", "LC_ALL=C.UTF-8", "man", "--warnings", "-l", ManualPage(command)});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.stderrText, "");
    EXPECT_NE(r.stdoutText.find("SYNOPSIS"), std::string::npos);
  }
}

TEST(ManualPages, ListTheOptionsOfTheirCommand) {
  for (const char *command : kCommands) {
    SCOPED_TRACE(command);
    Options expected = OptionsOf(command);
    ASSERT_GE(expected.size(), 3u);
    EXPECT_EQ(PageOptions(ManualPage(command)), expected);
  }
}

// What the completion offers for a command line (the cursor at its end), in
// folder dir: bash sources the completion and calls the command's function
// as bash's programmable completion would, with COMP_WORDS split at blanks
// and at '=' as bash splits them.
Options Completions(const std::string &line, const TempDir &dir) {
  const std::string script = R"(source "$1"
COMP_LINE=$2
COMP_POINT=${#2}
read -r -a COMP_WORDS <<<"${2//=/ = }"
[[ $2 == *[[:blank:]] || $2 == *= ]] && COMP_WORDS+=("")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
function=$(complete -p "${COMP_WORDS[0]}") || exit 1
function=${function#*-F }
${function%% *}
printf '%s\n' "${COMPREPLY[@]}")";
  ProcessResult r = RunProcess({"bash", "-c", script, "completion", SourcePath("src/completion/vortel.bash"), line},
                               std::nullopt, dir.path().string());
  EXPECT_EQ(r.exitCode, 0) << line << ": " << r.stderrText;
  Options offered;
  std::istringstream words(r.stdoutText);
  for (std::string word; std::getline(words, word);)
    if (!word.empty())
      offered.insert(word);
  return offered;
}

TEST(Completion, OffersTheOptionsOfEachCommand) {
  TempDir dir;
  for (const char *command : {"vortel", "vortel-table", "vortel-passwdx"})
    EXPECT_EQ(Completions(std::string(command) + " -", dir), OptionsOf(command)) << command;
  // vortel-sim: its own options first, each action's after it.
  Options sim = Completions("vortel-sim -", dir);
  for (const char *action : {"init", "generate", "serve"}) {
    Options more = Completions(std::string("vortel-sim ") + action + " -", dir);
    sim.insert(more.begin(), more.end());
  }
  EXPECT_EQ(sim, OptionsOf("vortel-sim"));
}

TEST(Completion, OffersFilesAndValuesWhereTheyGo) {
  TempDir dir;
  WriteBytes(dir.path() / "flights.txt", "");
  WriteBytes(dir.path() / "fields.txt", "");
  const struct {
    const char *line;
    Options offered;
  } kCases[] = {
      {"vortel -T FLIGHT_LIST,r=fl", {"flights.txt"}},
      {"vortel -T FLIGHT_LIST,s=x,w=", {"fields.txt", "flights.txt"}},
      {"vortel -O ECHOTEXT,w=fie", {"fields.txt"}},
      {"vortel -j fl", {"flights.txt"}},
      {"vortel -F fl", {}}, // a function module, no file
      {"vortel-table -o fi", {"fields.txt"}},
      {"vortel-table --schema=fl", {"flights.txt"}},
      {"vortel-table --format ", {"delimited", "csv", "jsonl"}},
      {"vortel-table --line-end=c", {"crlf"}},
      {"vortel-table -t fl", {}}, // a table name, no file
      {"vortel-sim ", {"init", "generate", "serve", "-h", "--help", "--version"}},
      {"vortel-sim serve fl", {"flights.txt"}},
      {"vortel-sim init x.db --release ", {"46C", "31I"}},
  };
  for (const auto &c : kCases)
    EXPECT_EQ(Completions(c.line, dir), c.offered) << c.line;
}

} // namespace
