// vortel-table's module driven as functions: the option scan (settings,
// messages, outcome and exit code for each command line), the help text and
// the option table agreeing with each other, and runs against the embedded
// simulated system with their output, messages and exit codes.
#include "tools/table_dump.h"

#include "tests/support/logged_on_session.h"
#include "tests/support/stream_capture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Words = std::vector<std::string>;

// argv for words, with the program name in front.
struct Argv {
  // The program name is inserted before any pointer is taken, because inserting afterwards could
  // move the strings. Each pointer points into words_, so whatever the scan writes into argv shows
  // up in words().
  explicit Argv(Words words) : words_(std::move(words)) {
    words_.insert(words_.begin(), "vortel-table");
    for (std::string &word : words_)
      pointers_.push_back(word.data());
    // argv[argc] is a null pointer, as a main function receives it.
    pointers_.push_back(nullptr);
  }
  // The count includes the program name: for two words, argc is 3.
  int argc() const { return static_cast<int>(words_.size()); }
  char *const *argv() const { return pointers_.data(); }
  // The words after the program name as they are now.
  Words words() const { return Words(words_.begin() + 1, words_.end()); }

private:
  Words words_;
  // These point into the strings of words_, which are not resized after construction.
  std::vector<char *> pointers_;
};

// The settings in one line: every member, "-" for an unset row limit; the
// format, the line end, the schema file and the options of scale only when
// they are not the defaults.
std::string Describe(const TableDumpSettings &s) {
  // Joins the fields with ','; for example, {"CARRID","URL"} gives "CARRID,URL".
  std::string fields;
  for (const std::string &field : s.fields)
    fields += (fields.empty() ? "" : ",") + field;
  // Indexed by s.format. Index 0 adds nothing to the description, so the delimited form reads the
  // same as the defaults.
  const char *formats[] = {"", " format=csv", " format=jsonl"};
  // Members that are at their defaults (parallel 1, partition 0, no resume, retries 0, retryWaitMs
  // 1000) add nothing. So "--retry-wait 0" shows " wait=0", and the default of 1000 shows no wait
  // at all.
  return "c=" + s.connection + " t=" + s.table + " f=" + fields + " w=" + s.where + " D=" + s.delimiter +
         " o=" + s.output + " n=" + (s.maxRows ? std::to_string(*s.maxRows) : std::string("-")) +
         " header=" + (s.header ? "1" : "0") + " budget=" + std::to_string(s.budget) + formats[s.format] +
         (s.crlf ? " crlf" : "") + (s.schema.empty() ? "" : " schema=" + s.schema) +
         (s.parallel == 1 ? "" : " parallel=" + std::to_string(s.parallel)) +
         (s.partition == 0 ? "" : " partition=" + std::to_string(s.partition) + "/" + std::to_string(s.partitions)) +
         (s.resume ? " resume" : "") + (s.retries == 0 ? "" : " retries=" + std::to_string(s.retries)) +
         (s.retryWaitMs == 1000 ? "" : " wait=" + std::to_string(s.retryWaitMs));
}

// Shared by every --partition case, whatever part of "I/N" is wrong.
const std::string kPartition = "vortel-table: --partition takes I/N with 1 <= I <= N <= 1000\n";
const std::string kParallel = "vortel-table: --parallel takes a number of sessions from 1 to 64\n";

// What a default-constructed TableDumpSettings describes as: no connection, table or fields, '|'
// as delimiter, no row limit, no header and a budget of 0.
constexpr const char *kDefaults = "c= t= f= w= D=| o= n=- header=0 budget=0";

// Only the cases that go on to the run carry settings; the refused, help and version cases carry
// nullptr there and are checked through TableDumpMain's exit code.
struct Case {
  const char *title;
  Words words;
  TableDumpOutcome outcome;
  const char *err;      // every message, exactly
  int exitCode;         // of the whole command; -1: it would run
  const char *settings; // after a scan that goes on to the run
};

// Shows a case by its title in test names and failure messages.
void PrintTo(const Case &c, std::ostream *os) { *os << c.title; }

// Every invalid -n value gets this same message, whether it is 0, too large, signed, empty or has
// 11 digits.
const std::string kRows = "vortel-table: -n takes a number of rows from 1 to 4294967295\n";
const std::string kBytes = "vortel-table: --budget takes a number of bytes from 1 to 4294967295\n";
// The message never repeats the stray word, since that word may be a password that was left
// outside the quotes of -c.
const std::string kStray = "vortel-table: a stray word that is no option (not shown, as it may hold a password: "
                           "put the connection parameters in quotes after -c; see vortel-table --help)\n";

// A value given separately is taken whatever it looks like. For example, in "-c -t -t -D -D -o -o
// -rows.txt" the connection is "-t", the table "-D", the delimiter "-o" and the output
// "-rows.txt".
const Case kCases[] = {
    // Valid forms.
    {"short options with separate values", {"-c", "CLIENT=800 USER=X", "-t", "SCARR"}, kTableDumpScanRun, "", -1,
     "c=CLIENT=800 USER=X t=SCARR f= w= D=| o= n=- header=0 budget=0"},
    {"values attached to the letters", {"-cA=1", "-tSCARR", "-fcarrid,url", "-D;", "-o-", "-n5"}, kTableDumpScanRun,
     "", -1, "c=A=1 t=SCARR f=CARRID,URL w= D=; o=- n=5 header=0 budget=0"},
    {"long options with '='",
     {"--connection=A=1", "--table=SCARR", "--fields=carrid", "--where=CARRID = 'LH'", "--delimiter=,",
      "--output=out.txt", "--max-rows=7", "--budget=100", "--header"},
     kTableDumpScanRun, "", -1, "c=A=1 t=SCARR f=CARRID w=CARRID = 'LH' D=, o=out.txt n=7 header=1 budget=100"},
    {"long options with separate values",
     {"--connection", "A=1", "--table", "SCARR", "--fields", "URL", "--where", "X = 1", "--delimiter", "::",
      "--output", "f", "--max-rows", "4294967295", "--budget", "4294967295"},
     kTableDumpScanRun, "", -1, "c=A=1 t=SCARR f=URL w=X = 1 D=:: o=f n=4294967295 header=0 budget=4294967295"},
    {"-t trimmed, case kept", {"-c", "A=1", "-t", " \tscarr  "}, kTableDumpScanRun, "", -1,
     "c=A=1 t=scarr f= w= D=| o= n=- header=0 budget=0"},
    {"-f trimmed and upper-cased", {"-c", "A=1", "-t", "T", "-f", " carrid ,\tUrl "}, kTableDumpScanRun, "", -1,
     "c=A=1 t=T f=CARRID,URL w= D=| o= n=- header=0 budget=0"},
    {"the last of an option wins", {"-c", "A=1", "-c", "B=2", "-t", "T", "-t", "U", "-f", "a,b", "-f", "c"},
     kTableDumpScanRun, "", -1, "c=B=2 t=U f=C w= D=| o= n=- header=0 budget=0"},
    {"a separate value is taken whatever it begins with", {"-c", "-t", "-t", "-D", "-D", "-o", "-o", "-rows.txt"},
     kTableDumpScanRun, "", -1, "c=-t t=-D f= w= D=-o o=-rows.txt n=- header=0 budget=0"},
    {"an empty condition is no condition", {"-c", "A=1", "-t", "T", "--where", ""}, kTableDumpScanRun, "", -1,
     "c=A=1 t=T f= w= D=| o= n=- header=0 budget=0"},
    {"a value with '=' after the long name keeps its own '='", {"-c", "A=1", "-t", "T", "--where=A = 'B=C'"},
     kTableDumpScanRun, "", -1, "c=A=1 t=T f= w=A = 'B=C' D=| o= n=- header=0 budget=0"},
    // Formats: CSV's delimiter is ',' unless -D gives one, wherever it stands.
    {"csv with its default delimiter", {"-c", "A=1", "-t", "T", "--format", "csv"}, kTableDumpScanRun, "", -1,
     "c=A=1 t=T f= w= D=, o= n=- header=0 budget=0 format=csv"},
    {"csv with -D before it", {"-c", "A=1", "-t", "T", "-D", "|", "--format=csv", "--line-end=crlf"},
     kTableDumpScanRun, "", -1, "c=A=1 t=T f= w= D=| o= n=- header=0 budget=0 format=csv crlf"},
    {"csv with -D after it", {"-c", "A=1", "-t", "T", "--format", "csv", "-D;"}, kTableDumpScanRun, "", -1,
     "c=A=1 t=T f= w= D=; o= n=- header=0 budget=0 format=csv"},
    {"jsonl keeps any delimiter", {"-c", "A=1", "-t", "T", "--format", "jsonl", "-D", "::", "--header"},
     kTableDumpScanRun, "", -1, "c=A=1 t=T f= w= D=:: o= n=- header=1 budget=0 format=jsonl"},
    {"the last format and line end win",
     {"-c", "A=1", "-t", "T", "--format", "jsonl", "--format", "delimited", "--line-end", "crlf", "--line-end", "lf"},
     kTableDumpScanRun, "", -1, "c=A=1 t=T f= w= D=| o= n=- header=0 budget=0"},
    {"an unknown format", {"-c", "A=1", "-t", "T", "--format", "CSV"}, kTableDumpScanRefused,
     "vortel-table: --format takes delimited, csv or jsonl\n", 1, nullptr},
    {"an unknown line end", {"-c", "A=1", "-t", "T", "--line-end", "cr"}, kTableDumpScanRefused,
     "vortel-table: --line-end takes lf or crlf\n", 1, nullptr},
    {"csv with a delimiter of two characters", {"-c", "A=1", "-t", "T", "--format", "csv", "-D", "::"},
     kTableDumpScanRefused,
     "vortel-table: --format csv takes a delimiter of one character other than '\"', CR and LF\n", 1, nullptr},
    {"csv with a quote for delimiter", {"-c", "A=1", "-t", "T", "-D", "\"", "--format", "csv"}, kTableDumpScanRefused,
     "vortel-table: --format csv takes a delimiter of one character other than '\"', CR and LF\n", 1, nullptr},
    // The table's definition goes with the typed forms only.
    {"--schema with csv", {"-c", "A=1", "-t", "T", "--schema", "s.sql", "--format", "csv"}, kTableDumpScanRun, "",
     -1, "c=A=1 t=T f= w= D=, o= n=- header=0 budget=0 format=csv schema=s.sql"},
    {"--schema with jsonl", {"-c", "A=1", "-t", "T", "--format=jsonl", "--schema=s.sql"}, kTableDumpScanRun, "",
     -1, "c=A=1 t=T f= w= D=| o= n=- header=0 budget=0 format=jsonl schema=s.sql"},
    {"--schema with the delimited form", {"-c", "A=1", "-t", "T", "--schema", "s.sql"}, kTableDumpScanRefused,
     "vortel-table: --schema describes the values of --format csv or jsonl\n", 1, nullptr},
    {"--schema without a name", {"-c", "A=1", "-t", "T", "--format", "csv", "--schema="}, kTableDumpScanRefused,
     "vortel-table: --schema needs a file name\n", 1, nullptr},
    // Scale.
    {"the options of scale", {"-c", "A=1", "-t", "T", "--parallel", "4", "--retries=3", "--retry-wait", "0", "--resume", "-o", "f"},
     kTableDumpScanRun, "", -1, "c=A=1 t=T f= w= D=| o=f n=- header=0 budget=0 parallel=4 resume retries=3 wait=0"},
    {"a partition", {"-c", "A=1", "-t", "T", "--partition", "3/3", "--retries", "0"}, kTableDumpScanRun, "", -1,
     "c=A=1 t=T f= w= D=| o= n=- header=0 budget=0 partition=3/3"},
    {"--partition beyond N", {"-c", "A=1", "-t", "T", "--partition", "4/3"}, kTableDumpScanRefused,
     kPartition.c_str(), 1, nullptr},
    {"--partition 0", {"-c", "A=1", "-t", "T", "--partition", "0/3"}, kTableDumpScanRefused, kPartition.c_str(), 1,
     nullptr},
    {"--partition without N", {"-c", "A=1", "-t", "T", "--partition", "1"}, kTableDumpScanRefused,
     kPartition.c_str(), 1, nullptr},
    {"--partition with a sign", {"-c", "A=1", "-t", "T", "--partition", "1/+3"}, kTableDumpScanRefused,
     kPartition.c_str(), 1, nullptr},
    {"--parallel 0", {"-c", "A=1", "-t", "T", "--parallel", "0"}, kTableDumpScanRefused, kParallel.c_str(), 1, nullptr},
    {"--parallel 65", {"-c", "A=1", "-t", "T", "--parallel", "65"}, kTableDumpScanRefused, kParallel.c_str(), 1,
     nullptr},
    {"--parallel with --partition", {"-c", "A=1", "-t", "T", "--parallel", "2", "--partition", "1/2"},
     kTableDumpScanRefused, "vortel-table: --parallel and --partition cannot be given together\n", 1, nullptr},
    {"--resume to standard output", {"-c", "A=1", "-t", "T", "--resume"}, kTableDumpScanRefused,
     "vortel-table: --resume goes on with a file: give it with -o FILE\n", 1, nullptr},
    {"--retries beyond 100", {"-c", "A=1", "-t", "T", "--retries", "101"}, kTableDumpScanRefused,
     "vortel-table: --retries takes a number from 0 to 100\n", 1, nullptr},
    {"--retry-wait beyond a minute", {"-c", "A=1", "-t", "T", "--retry-wait", "60001"}, kTableDumpScanRefused,
     "vortel-table: --retry-wait takes milliseconds from 0 to 60000\n", 1, nullptr},
    // Help.
    {"-h", {"-h"}, kTableDumpScanHelp, "", 0, nullptr},
    {"--help", {"--help"}, kTableDumpScanHelp, "", 0, nullptr},
    {"-h with letters behind it", {"-hx"}, kTableDumpScanHelp, "", 0, nullptr},
    {"--help with a value", {"--help=x"}, kTableDumpScanHelp, "", 0, nullptr},
    {"help ends the scan", {"-c", "A=1", "-h", "--bogus"}, kTableDumpScanHelp, "", 0, nullptr},
    {"an error before help wins", {"--bogus", "-h"}, kTableDumpScanRefused,
     "vortel-table: unknown option --bogus (see vortel-table --help)\n", 1, nullptr},
    // Version.
    {"--version", {"--version"}, kTableDumpScanVersion, "", 0, nullptr},
    {"version ends the scan", {"-c", "A=1", "--version", "--bogus"}, kTableDumpScanVersion, "", 0, nullptr},
    {"an error before version wins", {"-n", "0", "--version"}, kTableDumpScanRefused, kRows.c_str(), 1, nullptr},
    // Required options.
    {"nothing given", {}, kTableDumpScanRefused,
     "vortel-table: -c CONNECTION is required (see vortel-table --help)\n", 1, nullptr},
    {"no table", {"-c", "A=1"}, kTableDumpScanRefused, "vortel-table: -t TABLE is required (see vortel-table --help)\n",
     1, nullptr},
    {"no connection", {"-t", "SCARR"}, kTableDumpScanRefused,
     "vortel-table: -c CONNECTION is required (see vortel-table --help)\n", 1, nullptr},
    // Values.
    {"-c at the end", {"-t", "T", "-c"}, kTableDumpScanRefused, "vortel-table: -c needs a value\n", 1, nullptr},
    {"--table at the end", {"-c", "A=1", "--table"}, kTableDumpScanRefused, "vortel-table: --table needs a value\n", 1,
     nullptr},
    {"--where at the end", {"-c", "A=1", "-t", "T", "--where"}, kTableDumpScanRefused,
     "vortel-table: --where needs a value\n", 1, nullptr},
    {"-t of blanks", {"-c", "A=1", "-t", " \t "}, kTableDumpScanRefused, "vortel-table: -t needs a table name\n", 1,
     nullptr},
    {"--table= empty", {"-c", "A=1", "--table="}, kTableDumpScanRefused, "vortel-table: -t needs a table name\n", 1,
     nullptr},
    {"-f with an empty name", {"-c", "A=1", "-t", "T", "-f", "CARRID,,URL"}, kTableDumpScanRefused,
     "vortel-table: -f has an empty field name\n", 1, nullptr},
    {"-f empty", {"-c", "A=1", "-t", "T", "-f", ""}, kTableDumpScanRefused,
     "vortel-table: -f has an empty field name\n", 1, nullptr},
    {"-f ending with a comma", {"-c", "A=1", "-t", "T", "-f", "A,"}, kTableDumpScanRefused,
     "vortel-table: -f has an empty field name\n", 1, nullptr},
    {"-f naming a field twice in two cases", {"-c", "A=1", "-t", "T", "-f", "carrid, CARRID"}, kTableDumpScanRefused,
     "vortel-table: -f names a field twice\n", 1, nullptr},
    {"-n 0", {"-c", "A=1", "-t", "T", "-n", "0"}, kTableDumpScanRefused, kRows.c_str(), 1, nullptr},
    {"-n beyond 32 bits", {"-c", "A=1", "-t", "T", "-n", "4294967296"}, kTableDumpScanRefused, kRows.c_str(), 1,
     nullptr},
    {"-n with 11 digits", {"-c", "A=1", "-t", "T", "-n", "00000000001"}, kTableDumpScanRefused, kRows.c_str(), 1,
     nullptr},
    {"-n with a sign", {"-c", "A=1", "-t", "T", "-n", "+3"}, kTableDumpScanRefused, kRows.c_str(), 1, nullptr},
    {"-n empty", {"-c", "A=1", "-t", "T", "--max-rows="}, kTableDumpScanRefused, kRows.c_str(), 1, nullptr},
    {"--budget not a number", {"-c", "A=1", "-t", "T", "--budget", "x"}, kTableDumpScanRefused, kBytes.c_str(), 1,
     nullptr},
    {"--budget 0", {"-c", "A=1", "-t", "T", "--budget=0"}, kTableDumpScanRefused, kBytes.c_str(), 1, nullptr},
    {"-D empty", {"-c", "A=1", "-t", "T", "-D", ""}, kTableDumpScanRefused,
     "vortel-table: -D needs at least one character\n", 1, nullptr},
    {"-o empty", {"-c", "A=1", "-t", "T", "-o", ""}, kTableDumpScanRefused, "vortel-table: -o needs a file name\n", 1,
     nullptr},
    {"--header with a value", {"-c", "A=1", "-t", "T", "--header=welcome"}, kTableDumpScanRefused,
     "vortel-table: --header takes no value\n", 1, nullptr},
    // Words that are no option: never shown beyond the option's name.
    {"unknown long option, its value not shown", {"-c", "A=1", "-t", "T", "--passwd=welcome"}, kTableDumpScanRefused,
     "vortel-table: unknown option --passwd (see vortel-table --help)\n", 1, nullptr},
    {"unknown letter", {"-c", "A=1", "-t", "T", "-x=1"}, kTableDumpScanRefused,
     "vortel-table: unknown option -x (see vortel-table --help)\n", 1, nullptr},
    {"a lone '--'", {"-c", "A=1", "-t", "T", "--"}, kTableDumpScanRefused,
     "vortel-table: unknown option -- (see vortel-table --help)\n", 1, nullptr},
    {"a lone '-'", {"-c", "A=1", "-t", "T", "-"}, kTableDumpScanRefused, kStray.c_str(), 1, nullptr},
    {"a connection word left unquoted", {"-c", "USER=DEMO", "PASSWD=welcome", "-t", "T"}, kTableDumpScanRefused,
     kStray.c_str(), 1, nullptr},
    {"a bare word", {"welcome", "-c", "A=1", "-t", "T"}, kTableDumpScanRefused, kStray.c_str(), 1, nullptr},
};

class TableDumpScanCase : public testing::TestWithParam<Case> {};

// Runs one command line through the scan and, unless it goes on to a run, through the whole
// command as well.
TEST_P(TableDumpScanCase, SettingsMessagesAndExitCode) {
  const Case &c = GetParam();
  Argv argv(c.words);
  TableDumpSettings settings;
  // A value left over in the settings. For a run, Describe must show the table from the words
  // instead, so the scan has to overwrite it.
  settings.table = "left over from before";
  StreamCapture err;
  EXPECT_EQ(TableDumpScan(argv.argc(), argv.argv(), &settings, err.file()), c.outcome);
  EXPECT_EQ(err.text(), c.err);
  // A scan that goes on to the run is checked only through its settings: TableDumpMain would log
  // on.
  if (c.outcome == kTableDumpScanRun) {
    EXPECT_EQ(Describe(settings), c.settings);
    return;
  }
  // The whole command ends here, with the same messages (on a command line
  // of its own: the scan wiped the connection text of this one).
  Argv again(c.words);
  StreamCapture mainOut, mainErr;
  EXPECT_EQ(TableDumpMain(again.argc(), again.argv(), mainOut.file(), mainErr.file()), c.exitCode);
  // The version output only has to begin with this text; the name of the RFC backend that follows
  // it is not checked.
  const std::string version = std::string("vortel-table ") + VORTEL_TEST_PROJECT_VERSION + "\nRFC backend: ";
  if (c.outcome == kTableDumpScanVersion)
    EXPECT_EQ(mainOut.text().rfind(version, 0), 0u) << mainOut.text();
  else
    EXPECT_EQ(mainOut.text(), c.outcome == kTableDumpScanHelp ? kTableDumpHelpText : "");
  EXPECT_EQ(mainErr.text(), c.err);
}

// Test names may hold only letters, digits and '_', so each other character becomes '_'. For
// example, "-h with letters behind it" becomes "_h_with_letters_behind_it".
INSTANTIATE_TEST_SUITE_P(Rules, TableDumpScanCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case> &info) {
                           std::string name;
                           for (const char *p = info.param.title; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// The settings start with fields, a header and a row limit that the words do not give. The scan
// must reset them all, not only the options it meets.
TEST(TableDumpScan, StartsFromTheDefaults) {
  Argv argv({"-c", "A=1", "-t", "T"});
  TableDumpSettings settings;
  settings.fields = {"OLD"};
  settings.header = true;
  settings.maxRows = 3;
  StreamCapture err;
  ASSERT_EQ(TableDumpScan(argv.argc(), argv.argv(), &settings, err.file()), kTableDumpScanRun);
  EXPECT_EQ(Describe(settings), "c=A=1 t=T f= w= D=| o= n=- header=0 budget=0");
  // A default-constructed TableDumpSettings describes exactly as kDefaults.
  EXPECT_EQ(Describe(TableDumpSettings{}), kDefaults);
}

// The connection string may hold a password: the process's argument list
// keeps none of its text once the settings hold it, in every form of -c and
// whatever the scan's end; every other word stays as it was.
TEST(TableDumpScan, ConnectionTextIsWipedFromTheCommandLine) {
  // A wiped text keeps its length, with every byte zero. Argv::words() copies each string at its
  // stored size, so the zero bytes are visible: "PASSWD=welcome" becomes 14 zeros.
  auto zeros = [](size_t n) { return std::string(n, '\0'); };
  const struct {
    const char *title;
    Words words, after;
  } kCases[] = {
      {"separate value", {"-c", "PASSWD=welcome", "-t", "T"}, {"-c", zeros(14), "-t", "T"}},
      {"attached value", {"-cPASSWD=welcome", "-t", "T"}, {"-c" + zeros(14), "-t", "T"}},
      {"long form with =", {"--connection=PASSWD=welcome", "-t", "T"}, {"--connection=" + zeros(14), "-t", "T"}},
      {"long form", {"--connection", "PASSWD=welcome", "-t", "T"}, {"--connection", zeros(14), "-t", "T"}},
      {"scan refused later", {"-c", "PASSWD=welcome", "-n", "x"}, {"-c", zeros(14), "-n", "x"}},
      {"no other option touched", {"-t", "PASSWD=welcome", "-c", "A=1"}, {"-t", "PASSWD=welcome", "-c", zeros(3)}},
  };
  // The cases cover each form of -c, and a wipe that still happens when the scan later refuses "-n
  // x". A "PASSWD=welcome" given to -t stays as it was, while -c's "A=1" becomes 3 zeros.
  for (const auto &c : kCases) {
    Argv argv(c.words);
    TableDumpSettings settings;
    StreamCapture err;
    // The outcome does not matter here, only what is left in argv.
    TableDumpScan(argv.argc(), argv.argv(), &settings, err.file());
    EXPECT_EQ(argv.words(), c.after) << c.title;
  }
}

// ---------------------------------------------------------------------------
// The help text and the option table.

// An option as the help text or the table shows it: its letter ('\0' for
// none), its long name, and whether it takes a value.
using Shown = std::tuple<char, std::string, bool>;

// The options the help text lists: lines "  -x, --name VALUE  text" or
// "      --name VALUE  text" (no VALUE for an option without one).
std::set<Shown> ListedInHelp() {
  // Gathers the options the help text lists, by parsing each line of it.
  std::set<Shown> listed;
  std::istringstream help(kTableDumpHelpText);
  std::string line;
  while (std::getline(help, line)) {
    char letter = '\0';
    size_t at;
    // Matches a line such as "  -c, --connection CONNECTION  text": the letter is at position 3,
    // ", --" fills positions 4 to 7, and the long name begins at 8.
    if (line.rfind("  -", 0) == 0 && line.size() > 6 && line.compare(4, 4, ", --") == 0) {
      letter = line[3];
      at = 8;
    } else if (line.rfind("      --", 0) == 0) {
      at = 8;
    } else {
      continue;
    }
    // The name ends at the next blank. The option takes a value when the character after that
    // blank is not a blank, because the description is set off by two blanks. "      --header
    // text" thus lists no value. A line that ends with the name gets npos: the name takes the rest
    // of the line, with no value.
    size_t end = line.find(' ', at);
    std::string name = line.substr(at, end - at);
    bool value = end != std::string::npos && end + 1 < line.size() && line[end + 1] != ' ';
    listed.insert({letter, name, value});
  }
  return listed;
}

// The same triples, read from the option table that the scan uses.
std::set<Shown> InTheTable() {
  std::set<Shown> table;
  for (size_t i = 0; i < kTableDumpOptionCount; ++i)
    table.insert({kTableDumpOptions[i].letter, kTableDumpOptions[i].name, kTableDumpOptions[i].needsValue});
  return table;
}

TEST(TableDumpHelp, ListsEveryOptionOfTheTableAndNoOther) {
  std::set<Shown> listed = ListedInHelp();
  // The count of 19 shows that the parse found the options at all, before the two sets are
  // compared.
  ASSERT_EQ(listed.size(), 19u) << "the parse of the help text found the options";
  EXPECT_EQ(listed, InTheTable());
}

// The usage lines at the top name every option but help by its shortest
// form, and nothing else.
TEST(TableDumpHelp, UsageLinesNameTheTablesOptions) {
  std::string help = kTableDumpHelpText;
  // The usage lines are everything up to the first empty line, and must begin with the program's
  // usage heading.
  std::string usage = help.substr(0, help.find("\n\n"));
  ASSERT_EQ(usage.rfind("Usage: vortel-table ", 0), 0u);
  std::set<std::string> named;
  std::istringstream words(usage);
  std::string word;
  // A word such as "[-o" or "[--header]" loses its leading '[' and everything from ']' on, giving
  // "-o" and "--header". A value word such as "FILE]" does not begin with '-', so it is skipped.
  while (words >> word) {
    size_t start = word.find_first_not_of('[');
    if (start < word.size() && word[start] == '-')
      named.insert(word.substr(start, word.find(']') - start));
  }
  std::set<std::string> expected;
  for (size_t i = 0; i < kTableDumpOptionCount; ++i) {
    const TableDumpOption &o = kTableDumpOptions[i];
    // Only the options with a handler are expected in the usage lines, each by its letter if it
    // has one, otherwise by "--" and its name.
    if (o.handler)
      expected.insert(o.letter ? std::string("-") + o.letter : std::string("--") + o.name);
  }
  EXPECT_EQ(named, expected);
}

// Each form the help text shows is one the scan takes.
TEST(TableDumpHelp, EveryListedFormIsScanned) {
  // Tries the long form of each listed option and, where it has one, its letter, after a valid -c
  // and -t.
  for (const Shown &option : ListedInHelp()) {
    const auto &[letter, name, value] = option;
    std::vector<std::string> forms = {"--" + name};
    if (letter)
      forms.push_back(std::string("-") + letter);
    for (const std::string &form : forms) {
      SCOPED_TRACE(form);
      Words words = {"-c", "A=1", "-t", "T", form};
      // --schema is refused with the delimited form, and --resume without -o, so those words are
      // put in front to let the form itself be judged.
      if (name == "schema") // a definition of the typed forms only
        words.insert(words.begin(), {"--format", "csv"});
      if (name == "resume") // goes on with a file
        words.insert(words.begin(), {"-o", "F"});
      const std::set<std::string> numbers = {"max-rows", "budget", "parallel", "retries", "retry-wait"};
      // Numbers get 5, which lies within each number option's range. The options that take one of
      // a few values get a valid one, and the rest get "V", which even -D takes as a delimiter of
      // one character.
      if (value)
        words.push_back(numbers.count(name) ? "5"
                        : name == "partition" ? "1/2"
                        : name == "format"    ? "csv"
                        : name == "line-end"  ? "crlf"
                                              : "V");
      Argv argv(words);
      TableDumpSettings settings;
      StreamCapture err;
      TableDumpOutcome outcome = TableDumpScan(argv.argc(), argv.argv(), &settings, err.file());
      // Help and version end the scan with their own outcomes; every other listed form must go on
      // to the run, writing no message.
      EXPECT_EQ(outcome, name == "help"      ? kTableDumpScanHelp
                         : name == "version" ? kTableDumpScanVersion
                                             : kTableDumpScanRun);
      EXPECT_EQ(err.text(), "");
    }
  }
}

TEST(TableDumpHelp, WrittenWhole) {
  StreamCapture out;
  EXPECT_EQ(TableDumpWriteHelp(out.file()), kTableDumpDone);
  EXPECT_EQ(out.text(), kTableDumpHelpText);
  // The help text must also describe the exit codes, starting with those of a full and of an empty
  // extraction.
  EXPECT_NE(out.text().find("Exit codes: 0 every row was written; 1 nothing was extracted"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Runs against the embedded system (a fresh one per test).

class TableDumpRunTest : public LoggedOnTest {
protected:
  struct Result {
    int exitCode;
    std::string out;
    std::string err;
  };
  // Puts "-c" and the connection in front of the words and runs the whole command against the
  // embedded system, capturing both streams.
  static Result Run(Words words, const std::string &connection = kSimLogon) {
    words.insert(words.begin(), {"-c", connection});
    Argv argv(words);
    StreamCapture out, err;
    int exitCode = TableDumpMain(argv.argc(), argv.argv(), out.file(), err.file());
    return {exitCode, out.text(), err.text()};
  }
};

TEST_F(TableDumpRunTest, RowsWithHeaderDelimiterAndDecimals) {
  // A lower-case table name and lower-case fields are accepted. -n 3 keeps the first three
  // carriers, and ';' separates both the header and the values.
  Result r = Run({"-t", "scarr", "-f", "carrid,carrname", "-n", "3", "--header", "-D", ";"});
  EXPECT_EQ(r.exitCode, kTableDumpDone);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "CARRID;CARRNAME\nAA;American Airlines\nAZ;Alitalia\nJL;Japan Airlines\n");

  // CONNID keeps its leading zeros and PRICE its two decimals, as the system wrote them.
  r = Run({"-t", "SFLIGHT", "-f", "CARRID,CONNID,PRICE", "-n", "1", "--where", "CARRID = 'AA'"});
  EXPECT_EQ(r.exitCode, kTableDumpDone);
  EXPECT_EQ(r.out, "AA|0017|574.37\n");
}

// The connection, which may hold a password, is wiped once the logon is
// done, whether it succeeded or not.
TEST_F(TableDumpRunTest, TheConnectionIsWipedAfterTheLogon) {
  // The right logon and a wrong password both end with the connection cleared in the settings that
  // were passed in, so the run must clear it whether the logon succeeds or not.
  for (const std::string &connection : {std::string(kSimLogon), std::string("CLIENT=800 USER=DEMO PASSWD=wrong")}) {
    TableDumpSettings settings;
    settings.connection = connection;
    settings.table = "SCARR";
    settings.maxRows = 1;
    StreamCapture out, err;
    TableDumpRun(settings, out.file(), err.file());
    EXPECT_EQ(settings.connection, "") << connection;
  }
}

// Each format with its header: CSV quotes nothing that needs no quotes,
// JSON lines name the fields in every object and write no header line.
TEST_F(TableDumpRunTest, Formats) {
  const struct {
    Words words;
    const char *out;
  } kCases[] = {
      {{"--format", "csv", "--header"}, "CARRID,CARRNAME\nAA,American Airlines\nAZ,Alitalia\n"},
      {{"--format", "csv", "--line-end", "crlf", "-D", "|"}, "AA|American Airlines\r\nAZ|Alitalia\r\n"},
      {{"--format", "jsonl", "--header"},
       "{\"CARRID\":\"AA\",\"CARRNAME\":\"American Airlines\"}\n{\"CARRID\":\"AZ\",\"CARRNAME\":\"Alitalia\"}\n"},
      {{"--line-end", "crlf", "--header"}, "CARRID|CARRNAME\r\nAA|American Airlines\r\nAZ|Alitalia\r\n"},
  };
  for (const auto &c : kCases) {
    // Each case limits the run to two rows of two fields and adds its own format, line end,
    // delimiter and header words.
    Words words = {"-t", "SCARR", "-f", "CARRID,CARRNAME", "-n", "2"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    Result r = Run(words);
    EXPECT_EQ(r.exitCode, kTableDumpDone) << c.out;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, c.out);
  }
}

// csv and jsonl write values by their dictionary type: the sign in front,
// the field's decimals, ISO dates and times, numeric texts with their
// zeros, a float in R/3's notation; a number R/3 could not write (SMALL of
// row 12, "*000-") as null, named on standard error, with exit code 2 after
// every row. The delimited form keeps R/3's texts.
TEST_F(TableDumpRunTest, TypedValues) {
  // Only the end of the message depends on the format: csv writes a lost value as an empty field,
  // jsonl as null.
  const std::string lost = "vortel-table: values lost in field SMALL: 1 (R/3 could not fit them into their text "
                           "column and wrote *...; written as ";
  const struct {
    Words words;
    int exitCode;
    const char *out;
    std::string err;
  } kCases[] = {
      {{"--format", "csv", "--where", "ID = '000003'"}, kTableDumpDone,
       "000003,-3000.21,3.125,2024-04-03,03:03:03,3.2500000000E-03,-3000,CAFE0003,000370370367\n", ""},
      {{"--format", "jsonl", "--where", "ID = '000003'"}, kTableDumpDone,
       "{\"ID\":\"000003\",\"AMOUNT\":-3000.21,\"QUANTITY\":3.125,\"VALID_FROM\":\"2024-04-03\","
       "\"VALID_TIME\":\"03:03:03\",\"RATIO\":3.2500000000E-03,\"SMALL\":-3000,\"CODE\":\"CAFE0003\","
       "\"NUMBER\":\"000370370367\"}\n",
       ""},
      {{"--format", "csv", "--where", "ID >= '000011'"}, kTableDumpPartial,
       "000011,11000.77,11.125,2024-12-07,11:11:11,1.1250000000E+03,11000,CAFE0011,001358024679\n"
       "000012,-12000.84,12.125,2025-01-07,12:12:12,1.2250000000E-02,,CAFE0012,001481481468\n",
       lost + "empty fields)\n"},
      {{"--format", "jsonl", "--where", "ID = '000012'", "-f", "ID,SMALL"}, kTableDumpPartial,
       "{\"ID\":\"000012\",\"SMALL\":null}\n", lost + "null)\n"},
      {{"--where", "ID = '000012'"}, kTableDumpDone,
       "000012|12000.84-|12.125|20250107|121212|1.2250000000E-02|*000-|CAFE0012|001481481468\n", ""},
  };
  // The same row comes out differently in the delimited form and the typed forms. Delimited keeps
  // "12000.84-", "20250107", "121212" and "*000-"; csv writes "-12000.84", "2025-01-07" and
  // "12:12:12", and leaves SMALL empty with exit code partial.
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.out);
    Words words = {"-t", "ZWIDEDEMO", "-f", "ID,AMOUNT,QUANTITY,VALID_FROM,VALID_TIME,RATIO,SMALL,CODE,NUMBER"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    Result r = Run(words);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, c.out);
  }
}

// Over several sessions, the rows of the later ranges come as their own
// threads wrote them, the numbers R/3 could not write among them: the
// output, the count of lost values and the exit code are one session's;
// a row that is not written (-n) counts no lost value.
TEST_F(TableDumpRunTest, LaterRangesWriteAsOneSessionWrites) {
  // For each format, a run with three sessions must match a run with one. With -n 11, row 12 is
  // never written, so no value is lost and the exit code is done; with -n 12 it is partial.
  for (const char *format : {"csv", "jsonl"}) {
    for (const char *rows : {"12", "11"}) {
      SCOPED_TRACE(std::string(format) + " -n " + rows);
      Words words = {"-t", "ZWIDEDEMO", "--format", format, "-n", rows};
      Result one = Run(words);
      words.insert(words.end(), {"--parallel", "3"});
      Result three = Run(words);
      EXPECT_EQ(one.exitCode, std::string(rows) == "12" ? kTableDumpPartial : kTableDumpDone);
      EXPECT_EQ(three.exitCode, one.exitCode);
      EXPECT_EQ(three.err, one.err);
      EXPECT_EQ(three.out, one.out);
    }
  }
}

// Refusals end with exit code 1 and leave no output file; a condition no
// OPTIONS lines can carry is refused before the logon.
TEST_F(TableDumpRunTest, RefusalsSayWhy) {
  // The process id in the file name keeps test processes that run at the same time from sharing
  // the file.
  const std::string file =
      (std::filesystem::temp_directory_path() / ("table_dump_test." + std::to_string(getpid()) + ".txt")).string();
  // In quotes, the 73 letters make a literal of 75 characters, too long for a line of 72. The
  // message quotes only its start: the quote and 19 letters. The wrong password in that case shows
  // the refusal comes before any logon.
  const std::string longWord(73, 'A');
  const struct {
    Words words;
    std::string connection;
    std::string err;
  } kCases[] = {
      {{"-t", "SCARR", "--where", "CARRID = '" + longWord + "'"}, "CLIENT=800 USER=DEMO PASSWD=wrong",
       "vortel-table: nothing extracted: the condition holds a word or quoted literal of 75 characters (\"'" +
           std::string(19, 'A') +
           "...\"); RFC_READ_TABLE takes the condition in lines of at most 72 characters and a word cannot be "
           "split between lines\n"},
      {{"-t", "ZNOTATABLE"}, kSimLogon, "vortel-table: nothing extracted: unknown table (table ZNOTATABLE): "},
      {{"-t", "RFCTEST"}, kSimLogon, "vortel-table: nothing extracted: a structure without rows (table RFCTEST): "},
      {{"-t", "scarr", "--where", "CARRID = "}, kSimLogon,
       "vortel-table: nothing extracted: invalid condition (table SCARR): OPTION_NOT_VALID "},
      {{"-t", std::string(31, 'Z')}, kSimLogon,
       "vortel-table: nothing extracted: the table name " + std::string(31, 'Z') + " is longer than 30 characters\n"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.err);
    Words words = c.words;
    words.insert(words.end(), {"-o", file});
    Result r = Run(words, c.connection);
    EXPECT_EQ(r.exitCode, kTableDumpNothing);
    EXPECT_EQ(r.out, "");
    // Only the start of the message is compared, because whatever follows the colon comes from the
    // system.
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
    // A run that extracts nothing leaves no output file behind.
    EXPECT_FALSE(std::filesystem::exists(file));
  }
}

} // namespace
