// The command run as a process: usage text, exit codes and streams of the
// command line alone. A command line that names an option vortel lacks,
// holds a word that belongs to no option, misses a value or a required
// option ends before the logon with exit code 1 and a message that names
// it; every documented form still runs. The usage text, the option table of
// the command reference (docs/vortel.md) and vortel's option table name the
// same options.
#include "driver/options.h"
#include "tests/support/expected_usage.h"
#include "tests/support/vortel_process.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

ProcessResult vortel(std::vector<std::string> words) {
  words.insert(words.begin(), CommandPath("vortel"));
  return RunProcess(words);
}

TEST(VortelUsage, HelpOptionsPrintTheUsageTextExactly) {
  for (const char *option : {"-?", "-h", "-H", "--help"}) {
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

const std::string kUsageHint = "vortel -h prints the usage.\n";

// Each of these would once have run on with part of the command line
// dropped (the booking of the README with -i TEST_RUN=X was committed for
// real) or ended with an empty line. None of them reaches the logon: the
// password is wrong, so a logon would say so.
const std::string kWrongLogon = "CLIENT=800 USER=DEMO PASSWD=wrong";
const VortelCase kRefused[] = {
    {"no arguments", {}, {}, {}, 1, "",
     "ERROR: No connection parameters given (-c).\nERROR: No function module given (-F).\n" + kUsageHint, {}},
    {"no -c", {"-F", "STFC_CONNECTION", "-I", "REQUTEXT=a"}, {}, {}, 1, "",
     "ERROR: No connection parameters given (-c).\n" + kUsageHint, {}},
    {"no -F", {"-c", kWrongLogon, "-I", "REQUTEXT=a"}, {}, {}, 1, "",
     "ERROR: No function module given (-F).\n" + kUsageHint, {}},
    {"an empty -F", {"-c", kWrongLogon, "-F", ""}, {}, {}, 1, "",
     "ERROR: No function module given (-F).\n" + kUsageHint, {}},
    {"an unknown letter with its value",
     {"-c", kWrongLogon, "-F", "BAPI_FLBOOKING_CREATEFROMDATA", "-i", "TEST_RUN=X", "-K"}, {}, {}, 1, "",
     "ERROR: Unknown option -i.\n", {}},
    {"an unknown letter with a glued value", {"-c", kWrongLogon, "-F", "STFC_CONNECTION", "-Xfoo"}, {}, {},
     1, "", "ERROR: Unknown option -X.\n", {}},
    {"an unknown long option", {"-c", kWrongLogon, "-F", "STFC_CONNECTION", "--verbose"}, {}, {}, 1, "",
     "ERROR: Unknown option --verbose.\n", {}},
    {"a lone dash", {"-c", kWrongLogon, "-F", "STFC_CONNECTION", "-", "-I", "REQUTEXT=a"}, {}, {}, 1, "",
     "ERROR: Unknown option -.\n", {}},
    {"a word that belongs to no option", {"-c", kWrongLogon, "-F", "STFC_CONNECTION", "REQUTEXT=a"}, {}, {}, 1,
     "", "ERROR: \"REQUTEXT=a\" is neither an option nor the value of one.\n", {}},
    {"stray words only", {"hello", "world"}, {}, {}, 1, "",
     "ERROR: \"hello\" is neither an option nor the value of one.\n", {}},
    {"-I at the end", {"-c", kWrongLogon, "-F", "STFC_CONNECTION", "-I"}, {}, {}, 1, "",
     "ERROR: Option -I needs a value.\n", {}},
    {"-F at the end", {"-F"}, {}, {}, 1, "", "ERROR: Option -F needs a value.\n", {}},
    {"-D of two characters", {"-c", kWrongLogon, "-F", "STFC_CONNECTION", "-D", "||"}, {}, {}, 1, "",
     "ERROR: Option -D takes exactly one character, not \"||\".\n", {}},
    {"-D of a backslash and a t", {"-c", kWrongLogon, "-F", "STFC_CONNECTION", "-D", "\\t"}, {}, {}, 1, "",
     "ERROR: Option -D takes exactly one character, not \"\\t\".\n", {}},
    {"an empty -D", {"-c", kWrongLogon, "-F", "STFC_CONNECTION", "-D", ""}, {}, {}, 1, "",
     "ERROR: Option -D takes exactly one character, not \"\".\n", {}},
    {"-K with a glued value", {"-c", kWrongLogon, "-F", "STFC_CONNECTION", "-KD;"}, {}, {}, 1, "",
     "ERROR: Option -K takes no value: -KD;.\n", {}},
    {"an empty -j", {"-c", kWrongLogon, "-F", "STFC_CONNECTION", "-j", ""}, {}, {}, 1, "",
     "ERROR: Option -j needs a file name ('-' for the standard stream).\n", {}},
    {"-J at the end", {"-c", kWrongLogon, "-F", "STFC_CONNECTION", "-J"}, {}, {}, 1, "",
     "ERROR: Option -J needs a value.\n", {}},
    {"output piece without '='", {"-F", "F", "-O", "P,s"}, {}, {}, 1, "", "Format error: P,s\n", {}},
    {"import without '=' stops before the rest", {"-I", "X", "-O", "P,w=f"}, {}, {}, 1, "",
     "Format error: X\n", {}},
    {"table value naming nothing", {"-T", ",,"}, {}, {}, 1, "", "Format error: ,,\n", {}},
};

TEST(VortelOptions, MistakesEndTheRunBeforeTheLogon) {
  for (const VortelCase &c : kRefused)
    ExpectVortelCase(c);
}

// The documented forms: a value glued to its letter, -C for -c, a tab as
// the delimiter (as a shell passes it with $'\t'), a blank for binary data.
const VortelCase kDocumentedForms[] = {
    {"glued values and -C", {"-C" + kLogon, "-FSTFC_CONNECTION", "-IREQUTEXT=a b", "-D;", "-OECHOTEXT,w=-"},
     {}, {}, 0, "a b\n", "", {}},
    {"a tab as the delimiter",
     {"-c", kLogon, "-F", "Z_VORTEL_ALL_TYPES", "-I", "IMPORTSTRUCT.RFCCHAR4=AB", "-D", "\t", "-O",
      "ECHOSTRUCT,w=-"},
     {}, {}, 0, std::string(31, ' ') + "0\t \t0\t0\tAB\t0\t000000\t \t000000\t00000000\t \t \t0000000000\t0.000000\n", "", {}},
    {"a blank means binary data",
     {"-c", kLogon, "-F", "STFC_CONNECTION", "-I", "REQUTEXT=a", "-D", " ", "-O", "ECHOTEXT,w=-", "-K"}, {},
     {}, 0, "a" + std::string(254, ' '), "", {}},
};

TEST(VortelOptions, DocumentedFormsRun) {
  for (const VortelCase &c : kDocumentedForms)
    ExpectVortelCase(c);
}

// The letters of the options a text names: each word "-X" (X not '-') that
// begins a line of it, or follows ", " on such a line, for the usage text;
// each `-X` in code quotes at the start of a table row of its Usage section,
// for the command reference (docs/vortel.md).
std::set<char> usageLetters(const std::string &usage) {
  std::set<char> letters;
  std::istringstream lines(usage);
  bool options = false;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back(); // the Windows build's text mode
    options = options || line == "Options:";
    if (!options)
      continue;
    for (size_t at = 0; at + 2 < line.size() && line.compare(at, 2, " -") == 0 && line[at + 2] != '-';) {
      letters.insert(line[at + 2]);
      at = line.find(", ", at);
      if (at == std::string::npos)
        break;
      ++at;
    }
  }
  return letters;
}

std::set<char> referenceLetters(const std::string &reference) {
  std::set<char> letters;
  size_t start = reference.find("\n## Usage\n");
  if (start == std::string::npos)
    return letters;
  std::istringstream lines(reference.substr(start, reference.find("\n#", start + 1) - start));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("| `-", 0) != 0)
      continue;
    std::string cell = line.substr(0, line.find(" | "));
    for (size_t at = cell.find("`-"); at != std::string::npos; at = cell.find("`-", at + 1))
      if (at + 3 < cell.size() && cell[at + 3] == '`')
        letters.insert(cell[at + 2]);
  }
  return letters;
}

TEST(VortelOptions, UsageTextReferenceAndOptionTableAgree) {
  std::set<char> table;
  for (int c = 1; c < 256; ++c)
    if (OptionsIsKnownLetter(static_cast<char>(c)))
      table.insert(static_cast<char>(c));
  ASSERT_EQ(table.size(), 13u);
  ProcessResult usage = vortel({"-h"});
  EXPECT_EQ(usageLetters(usage.stdoutText), table);
  std::string reference = ReadBytes(SourcePath("docs/vortel.md"));
  EXPECT_EQ(referenceLetters(reference), table);
  EXPECT_NE(usage.stdoutText.find(" --help"), std::string::npos);
  EXPECT_NE(reference.find("`--help`"), std::string::npos);
}

} // namespace
