// The option scan, driven as a function: settings, request lists (newest
// first), messages, usage and outcome for each command line.
#include "driver/options.h"

#include "core/allocator.h"
#include "tests/support/expected_usage.h"
#include "tests/support/stream_capture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace {

// One request as text: the name, then "=value" for -I, then the file pieces
// that are set, e.g. "P r=in s= w=out". An empty file name shows as "s=".
std::string describe(const Request *request) {
  // A null name shows as "<null>", so a request without a name still compares.
  std::string text = request->name ? request->name : "<null>";
  // Only -I requests carry a value, appended as "=value".
  if (request->value)
    text += std::string("=") + request->value;
  if (request->readFile)
    text += std::string(" r=") + request->readFile;
  if (request->structureFile)
    text += std::string(" s=") + request->structureFile;
  if (request->dataFile)
    text += std::string(" w=") + request->dataFile;
  return text;
}

// Follows the next links from the head. The lists are filled newest first, so the texts come out
// in that order.
std::vector<std::string> describeList(const Request *request) {
  std::vector<std::string> texts;
  for (; request; request = request->next)
    texts.push_back(describe(request));
  return texts;
}

struct ScanResult {
  OptionsOutcome outcome;
  std::string out;
  std::string err;
  // The scan's settings are copied out here because OptionsDestroy releases them before scan
  // returns.
  std::string connection; // "<null>" when unset
  std::string function;   // "<null>" when unset
  char delimiter;
  bool commit;
  std::vector<std::string> imports, outputs, tables;
  std::vector<std::string> wordsAfter; // the command line's words after the scan
};

// Runs one scan on a fresh Settings and returns everything it produced, after releasing the
// settings again and checking that nothing leaked.
ScanResult scan(std::vector<std::string> words) {
  // argv[0] is the program name "vortel", so the words in the cases are only the arguments.
  words.insert(words.begin(), "vortel");
  std::vector<char *> argv;
  // argv points into words themselves, so any rewrite the scan makes shows up in wordsAfter.
  for (std::string &word : words)
    argv.push_back(word.data());
  // The terminating null pointer is not counted in argc, which is words.size().
  argv.push_back(nullptr);
  StreamCapture out, err;
  Settings settings;
  // Live blocks before the scan. After OptionsDestroy the count must be back to this, on success
  // and on error alike.
  long liveBefore = AllocatorLiveBlocks();
  ScanResult result;
  result.outcome = OptionsScan(static_cast<int>(words.size()), argv.data(), &settings, out.file(), err.file());
  result.out = out.text();
  result.err = err.text();
  result.connection = settings.connectionString ? settings.connectionString : "<null>";
  result.function = settings.functionName ? settings.functionName : "<null>";
  result.delimiter = settings.delimiter;
  result.commit = settings.commit;
  result.imports = describeList(settings.importRequests);
  result.outputs = describeList(settings.outputRequests);
  result.tables = describeList(settings.tableRequests);
  // The words as the scan left them, without argv[0]. The wipe test compares these.
  result.wordsAfter.assign(words.begin() + 1, words.end());
  OptionsDestroy(&settings);
  EXPECT_EQ(AllocatorLiveBlocks(), liveBefore) << "the scan leaked";
  // OptionsDestroy resets the freed pointers to null.
  EXPECT_EQ(settings.connectionString, nullptr);
  EXPECT_EQ(settings.importRequests, nullptr);
  return result;
}

using List = std::vector<std::string>;

// One command line and everything the scan should produce from it. Settings gathered before an
// error stay, as "-I without '='" shows with its connection A=1.
struct Case {
  const char *title;
  std::vector<std::string> words;
  OptionsOutcome outcome;
  const char *err;
  const char *connection;
  const char *function;
  char delimiter;
  List imports, outputs, tables;
};

// Shows a case by its title in test names and failure messages (instead of
// its bytes, which hold addresses).
void PrintTo(const Case &c, std::ostream *os) { *os << c.title; }

// An error ends the scan at the first bad word: later words, such as the -O after "-I X", are
// never read. The -D cases count bytes, so a two-byte UTF-8 letter is rejected. A blank delimiter
// is ' ', the same value as unset.
const Case kCases[] = {
    {"nothing given", {}, kOptionsRun, "", "<null>", "<null>", ' ', {}, {}, {}},
    {"connection and function", {"-c", "CLIENT=000 USER=demo", "-F", "STFC_CONNECTION"}, kOptionsRun, "",
     "CLIENT=000 USER=demo", "STFC_CONNECTION", ' ', {}, {}, {}},
    {"-C is -c, the last one wins", {"-c", "A=1", "-C", "B=2"}, kOptionsRun, "", "B=2", "<null>", ' ', {}, {}, {}},
    {"value attached to the letter", {"-FZ_MY_FUNC", "-cA=1"}, kOptionsRun, "", "A=1", "Z_MY_FUNC", ' ', {}, {}, {}},
    {"a separate value is taken whatever it begins with", {"-F", "-I"}, kOptionsRun, "", "<null>", "-I", ' ', {}, {}, {}},
    {"the last -F wins", {"-F", "A", "-FB"}, kOptionsRun, "", "<null>", "B", ' ', {}, {}, {}},
    {"-D takes one character", {"-D", ";"}, kOptionsRun, "", "<null>", "<null>", ';', {}, {}, {}},
    {"-D of two characters ends the command", {"-D", ";,"}, kOptionsExit,
     "ERROR: Option -D takes exactly one character, not \";,\".\n", "<null>", "<null>", ' ', {}, {}, {}},
    {"-D of one UTF-8 letter of two bytes ends the command", {"-D\xC2\xA7"}, kOptionsExit,
     "ERROR: Option -D takes exactly one character, not \"\xC2\xA7\".\n", "<null>", "<null>", ' ', {}, {}, {}},
    {"-D takes a tab", {"-D", "\t"}, kOptionsRun, "", "<null>", "<null>", '\t', {}, {}, {}},
    {"the last -D wins", {"-D;", "-D", "|"}, kOptionsRun, "", "<null>", "<null>", '|', {}, {}, {}},
    {"-D of a blank means binary", {"-D;", "-D", " "}, kOptionsRun, "", "<null>", "<null>", ' ', {}, {}, {}},
    {"-D beginning with a blank ends the command", {"-D", " ;"}, kOptionsExit,
     "ERROR: Option -D takes exactly one character, not \" ;\".\n", "<null>", "<null>", ' ', {}, {}, {}},
    {"an empty -D ends the command", {"-D;", "-D", ""}, kOptionsExit,
     "ERROR: Option -D takes exactly one character, not \"\".\n", "<null>", "<null>", ';', {}, {}, {}},
    {"-I requests newest first", {"-I", "P=1", "-IP=2"}, kOptionsRun, "", "<null>", "<null>", ' ', {"P=2", "P=1"}, {}, {}},
    {"-I splits at the first '='", {"-I", "A=B=C"}, kOptionsRun, "", "<null>", "<null>", ' ', {"A=B=C"}, {}, {}},
    {"-I with an empty value", {"-I", "A="}, kOptionsRun, "", "<null>", "<null>", ' ', {"A="}, {}, {}},
    {"-I element name, blanks and commas kept", {"-I", "S.F= x, y "}, kOptionsRun, "", "<null>", "<null>", ' ',
     {"S.F= x, y "}, {}, {}},
    {"-I without '=' ends the command", {"-c", "A=1", "-I", "X", "-O", "P,w=f"}, kOptionsExit, "Format error: X\n",
     "A=1", "<null>", ' ', {}, {}, {}},
    {"-O requests newest first", {"-O", "A,w=a.txt", "-O", "B,w=b.txt"}, kOptionsRun, "", "<null>", "<null>", ' ', {},
     {"B w=b.txt", "A w=a.txt"}, {}},
    {"-O empty pieces skipped", {"-O", "P,,s=a.txt,,w=b.txt,"}, kOptionsRun, "", "<null>", "<null>", ' ', {},
     {"P s=a.txt w=b.txt"}, {}},
    {"-O leading commas skipped before the name", {"-O", ",,P,w=x"}, kOptionsRun, "", "<null>", "<null>", ' ', {},
     {"P w=x"}, {}},
    {"-O capital letters are no file pieces", {"-O", "P,S=a.txt,W=b"}, kOptionsRun, "", "<null>", "<null>", ' ', {},
     {"P"}, {}},
    {"-O ignores r= and other pieces", {"-O", "P,r=in,x,q=1"}, kOptionsRun, "", "<null>", "<null>", ' ', {}, {"P"}, {}},
    {"-O piece beginning with a blank is ignored", {"-O", "P, s=x"}, kOptionsRun, "", "<null>", "<null>", ' ', {},
     {"P"}, {}},
    {"-O s without '=' ends the command", {"-O", "P,s"}, kOptionsExit, "Format error: P,s\n", "<null>", "<null>", ' ',
     {}, {}, {}},
    {"-O w without '=' ends the command", {"-O", "A,w=a", "-O", "P,s=x,wfile"}, kOptionsExit,
     "Format error: P,s=x,wfile\n", "<null>", "<null>", ' ', {}, {"A w=a"}, {}},
    {"-O file names: empty, more '=', blanks", {"-O", "P,s=,w==x y"}, kOptionsRun, "", "<null>", "<null>", ' ', {},
     {"P s= w==x y"}, {}},
    {"-O a later piece replaces an earlier one", {"-O", "P,w=a,s=1,w=b,s=2"}, kOptionsRun, "", "<null>", "<null>", ' ',
     {}, {"P s=2 w=b"}, {}},
    {"-O names keep blanks", {"-O", " P ,w= f "}, kOptionsRun, "", "<null>", "<null>", ' ', {}, {" P  w= f "}, {}},
    {"-O empty value names nothing", {"-O", ""}, kOptionsExit, "Format error: \n", "<null>", "<null>", ' ', {}, {}, {}},
    {"-O commas only name nothing", {"-O", ",,,"}, kOptionsExit, "Format error: ,,,\n", "<null>", "<null>", ' ', {}, {},
     {}},
    {"-T with all three files, standard streams", {"-T", "TAB,r=-,s=-x,w=-"}, kOptionsRun, "", "<null>", "<null>", ' ',
     {}, {}, {"TAB r=- s=-x w=-"}},
    {"-T newest first, R is no read piece", {"-T", "A,r=a", "-TB,R=b"}, kOptionsRun, "", "<null>", "<null>", ' ', {}, {},
     {"B", "A r=a"}},
    {"-T r without '=' ends the command", {"-T", "TAB,r"}, kOptionsExit, "Format error: TAB,r\n", "<null>", "<null>",
     ' ', {}, {}, {}},
    {"-T commas only name nothing", {"-T", ","}, kOptionsExit, "Format error: ,\n", "<null>", "<null>", ' ', {}, {}, {}},
    {"unknown letter ends the command before its value", {"-F", "F", "-q", "x", "-F", "G"}, kOptionsExit,
     "ERROR: Unknown option -q.\n", "<null>", "F", ' ', {}, {}, {}},
    {"unknown letter with attached value", {"-qx", "-F", "F"}, kOptionsExit, "ERROR: Unknown option -q.\n",
     "<null>", "<null>", ' ', {}, {}, {}},
    {"letters are case-sensitive", {"-i", "P=1"}, kOptionsExit, "ERROR: Unknown option -i.\n", "<null>",
     "<null>", ' ', {}, {}, {}},
    {"lone '-' is no option", {"-", "-F", "G"}, kOptionsExit, "ERROR: Unknown option -.\n", "<null>", "<null>",
     ' ', {}, {}, {}},
    {"long option named whole", {"--verbose=1"}, kOptionsExit, "ERROR: Unknown option --verbose=1.\n",
     "<null>", "<null>", ' ', {}, {}, {}},
    {"a letter that is no plain character is named with its word", {"-\xC3\xA9x"}, kOptionsExit,
     "ERROR: Unknown option -\xC3\xA9x.\n", "<null>", "<null>", ' ', {}, {}, {}},
    {"unknown letter at the end", {"-F", "F", "-q"}, kOptionsExit, "ERROR: Unknown option -q.\n", "<null>", "F",
     ' ', {}, {}, {}},
    {"known letter at the end has no value", {"-c", "A=1", "-I", "P=1", "-F"}, kOptionsExit,
     "ERROR: Option -F needs a value.\n", "A=1", "<null>", ' ', {"P=1"}, {}, {}},
    {"-O at the end has no value", {"-O"}, kOptionsExit, "ERROR: Option -O needs a value.\n", "<null>", "<null>",
     ' ', {}, {}, {}},
    {"a word before any option", {"stray", "-F", "F"}, kOptionsExit,
     "ERROR: \"stray\" is neither an option nor the value of one.\n", "<null>", "<null>", ' ', {}, {}, {}},
    {"a word after an option's value", {"-F", "F", "word", "-O", "P,w=x"}, kOptionsExit,
     "ERROR: \"word\" is neither an option nor the value of one.\n", "<null>", "F", ' ', {}, {}, {}},
    {"a word after -I repeats nothing", {"-I", "P=1", "REQUTEXT=a"}, kOptionsExit,
     "ERROR: \"REQUTEXT=a\" is neither an option nor the value of one.\n", "<null>", "<null>", ' ', {"P=1"},
     {}, {}},
    {"an empty word", {"-F", "F", ""}, kOptionsExit, "ERROR: \"\" is neither an option nor the value of one.\n",
     "<null>", "F", ' ', {}, {}, {}},
};

// Parameterized over kCases; each case becomes its own named test.
class OptionsScanCase : public testing::TestWithParam<Case> {};

TEST_P(OptionsScanCase, GathersSettingsAndRequests) {
  const Case &c = GetParam();
  ScanResult r = scan(c.words);
  EXPECT_EQ(r.outcome, c.outcome);
  // None of these command lines asks for the usage, so standard output must stay empty.
  EXPECT_EQ(r.out, "") << "only the usage options write to standard output";
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.connection, c.connection);
  EXPECT_EQ(r.function, c.function);
  EXPECT_EQ(r.delimiter, c.delimiter);
  EXPECT_EQ(r.imports, c.imports);
  EXPECT_EQ(r.outputs, c.outputs);
  EXPECT_EQ(r.tables, c.tables);
}

// gtest names allow only letters, digits and underscores. Every other character of a title becomes
// '_', e.g. "-D takes a tab" becomes "_D_takes_a_tab". Titles must therefore stay unique after
// this mapping.
INSTANTIATE_TEST_SUITE_P(Rules, OptionsScanCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case> &info) {
                           std::string name;
                           for (const char *p = info.param.title; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

TEST(OptionsUsage, EachHelpLetterWritesTheUsageTextAndStops) {
  // The help forms include "-hx", a letter with text attached, and "--help".
  for (const char *word : {"-?", "-h", "-H", "-hx", "--help"}) {
    SCOPED_TRACE(word);
    // The "-I X" after the help word would be a format error, so a clean result proves the scan
    // stopped at the help word.
    ScanResult r = scan({"-F", "F", word, "-I", "X", "-F", "G"});
    EXPECT_EQ(r.outcome, kOptionsUsage);
    EXPECT_EQ(r.out, kExpectedUsage);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.function, "F") << "options before the help option are scanned, none after it";
    EXPECT_EQ(r.imports, List{});
  }
}

TEST(OptionsUsage, ErrorBeforeTheHelpOptionWins) {
  // The format error of "-I X" comes before -h, so the command ends with it and no usage is
  // written.
  ScanResult r = scan({"-I", "X", "-h"});
  EXPECT_EQ(r.outcome, kOptionsExit);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Format error: X\n");
}

TEST(OptionsUsage, DriverTextMatchesByteForByte) {
  EXPECT_EQ(std::string(kOptionsUsageText), std::string(kExpectedUsage));
  // The usage text must keep the blank before a line break after "The file", so trimming trailing
  // blanks breaks this check.
  EXPECT_NE(std::string(kOptionsUsageText).find("The file \n"), std::string::npos);
}

// Values are used whole, however long: a cut file name would name another file.
// -K takes no value: the word after it is scanned as an option of its own,
// and letters glued to it (-KD;, a typo) end the command.
TEST(OptionsCommit, IsAFlagWithoutValue) {
  const struct {
    std::vector<std::string> words;
    OptionsOutcome outcome;
    const char *err;
    bool commit;
    const char *function;
  } cases[] = {
      {{"-F", "F"}, kOptionsRun, "", false, "F"},
      {{"-K", "-F", "F"}, kOptionsRun, "", true, "F"},
      {{"-F", "F", "-K"}, kOptionsRun, "", true, "F"},
      {{"-Kx", "-FG"}, kOptionsExit, "ERROR: Option -K takes no value: -Kx.\n", false, "<null>"},
  };
  for (const auto &c : cases) {
    // Labels each case by its first word.
    SCOPED_TRACE(c.words.front());
    ScanResult r = scan(c.words);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.commit, c.commit);
    EXPECT_EQ(r.function, c.function);
  }
}

// A run needs the connection parameters and the function module; an empty
// value names none. The message says which is missing and where the usage is.
TEST(OptionsCheckComplete, NamesWhatIsMissing) {
  const std::string hint = "vortel -h prints the usage.\n";
  const std::string noConnection = "ERROR: No connection parameters given (-c).\n";
  const std::string noFunction = "ERROR: No function module given (-F).\n";
  // complete is the value OptionsCheckComplete must return: 1 when both values are set, 0
  // otherwise.
  const struct {
    std::vector<std::string> words;
    int complete;
    std::string err;
  } cases[] = {
      {{"-c", "A=1", "-F", "F"}, 1, ""},
      {{}, 0, noConnection + noFunction + hint},
      {{"-F", "F"}, 0, noConnection + hint},
      {{"-c", "A=1"}, 0, noFunction + hint},
      {{"-c", "", "-F", "F"}, 0, noConnection + hint},
      {{"-c", "A=1", "-F", ""}, 0, noFunction + hint},
  };
  for (const auto &c : cases) {
    std::vector<std::string> words{"vortel"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    std::vector<char *> argv;
    for (std::string &word : words)
      argv.push_back(word.data());
    StreamCapture out, err;
    Settings settings;
    ASSERT_EQ(OptionsScan(static_cast<int>(argv.size()), argv.data(), &settings, out.file(), err.file()),
              kOptionsRun);
    // The scan itself succeeds for every case. Only the completeness check sees an empty or absent
    // value.
    EXPECT_EQ(OptionsCheckComplete(&settings, err.file()), c.complete);
    EXPECT_EQ(err.text(), c.err);
    OptionsDestroy(&settings);
  }
}

TEST(OptionsLongValues, AreKeptWhole) {
  std::string longName(300, 'n');
  std::string longFile = std::string(400, 'f') + ".txt";
  std::string longValue(5000, 'v');
  // Values of 300, 404 and 5002 characters must come back unshortened in all three kinds of
  // request.
  ScanResult r = scan({"-O", longName + ",w=" + longFile, "-T", "T,s=" + longFile, "-I", "P=" + longValue});
  EXPECT_EQ(r.outcome, kOptionsRun);
  EXPECT_EQ(r.outputs, List{longName + " w=" + longFile});
  EXPECT_EQ(r.tables, List{"T s=" + longFile});
  EXPECT_EQ(r.imports, List{"P=" + longValue});
}

TEST(OptionsLongValues, FormatErrorQuotesTheWholeValue) {
  // The format error must quote all 302 characters, not a prefix.
  std::string value = std::string(300, 'p') + ",s";
  ScanResult r = scan({"-O", value});
  EXPECT_EQ(r.outcome, kOptionsExit);
  EXPECT_EQ(r.err, "Format error: " + value + "\n");
}

TEST(OptionsConnection, CopyIsWritableAndOwned) {
  // The logon rewrites the connection string in place, so the scan must hand
  // over a copy, never the argument itself.
  std::string word = "-cPASSWDX=0102";
  // argc is 2, counting "vortel" and the option word.
  char *argv[] = {const_cast<char *>("vortel"), word.data(), nullptr};
  StreamCapture out, err;
  Settings settings;
  ASSERT_EQ(OptionsScan(2, argv, &settings, out.file(), err.file()), kOptionsRun);
  ASSERT_NE(settings.connectionString, nullptr);
  // word.data()+2 is where the value starts inside the argument. The setting must point elsewhere.
  EXPECT_NE(settings.connectionString, word.data() + 2);
  EXPECT_STREQ(settings.connectionString, "PASSWDX=0102");
  OptionsDestroy(&settings);
}

// The connection string may hold a password: the process's argument list
// keeps none of its text once the scan has copied it, whatever the scan's
// end; every other word stays as it was.
TEST(OptionsConnection, CommandLineTextIsWipedOnceCopied) {
  // Wiped bytes read back as zeros, one for each character of the value.
  auto zeros = [](size_t n) { return std::string(n, '\0'); };
  const struct {
    const char *title;
    std::vector<std::string> words, after;
  } kCases[] = {
      {"separate value", {"-c", "USER=DEMO PASSWD=welcome", "-F", "F"}, {"-c", zeros(24), "-F", "F"}},
      {"attached value", {"-CPASSWD=welcome", "-F", "F"}, {"-C" + zeros(14), "-F", "F"}},
      {"given twice", {"-c", "PASSWD=one", "-cPASSWD=two"}, {"-c", zeros(10), "-c" + zeros(10)}},
      {"scan ends with a format error", {"-c", "PASSWD=one", "-O", "P,s"}, {"-c", zeros(10), "-O", "P,s"}},
      {"no other option touched", {"-F", "PASSWD=one", "-I", "A=B"}, {"-F", "PASSWD=one", "-I", "A=B"}},
  };
  for (const auto &c : kCases)
    EXPECT_EQ(scan(c.words).wordsAfter, c.after) << c.title;
}

TEST(OptionsDestroy, ReleasesFieldTextsSetAfterTheScan) {
  char *argv[] = {const_cast<char *>("vortel"), const_cast<char *>("-OP,w=x"), nullptr};
  StreamCapture out, err;
  Settings settings;
  long before = AllocatorLiveBlocks();
  ASSERT_EQ(OptionsScan(2, argv, &settings, out.file(), err.file()), kOptionsRun);
  // Texts attached to a request after the scan are owned by the settings too, so OptionsDestroy
  // must free them with the request.
  settings.outputRequests->dictTable = AllocatorDuplicate("SFLIGHT");
  settings.outputRequests->dictField = AllocatorDuplicate("CARRID");
  OptionsDestroy(&settings);
  // Both duplicated texts are freed, so the live count is back to the count before the scan.
  EXPECT_EQ(AllocatorLiveBlocks(), before);
  // The delimiter is back to the blank, its value when unset.
  EXPECT_EQ(settings.delimiter, ' ');
}

} // namespace
