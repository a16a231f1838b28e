// vortel-table's CSV and JSON lines read back by Python's csv and json
// modules: the values equal what the SIMDB file holds, for texts with
// delimiters, quotes, carriage returns, line feeds, control characters and
// ISO-8859-1 letters (rows put into SCARR with sqlite3 for this test), with
// each line end and several delimiters; and whole outputs of one such row.
#include "sim/engine/control.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Rows whose texts a delimited line cannot carry; Q3's name is "Müller" in
// ISO-8859-1.
constexpr const char *kAwkwardRows =
    "INSERT INTO SCARR (MANDT, CARRID, CARRNAME, CURRCODE, URL) VALUES"
    " ('800', 'Q1', 'Comma, Inc', 'EUR', 'say \"hi\", \"\"twice\"\"'),"
    " ('800', 'Q2', 'two' || char(10) || 'lines', 'EUR', 'cr' || char(13) || char(10) || 'lf' || char(13)),"
    " ('800', 'Q3', CAST(X'4DFC6C6C6572' AS TEXT), 'EUR', '\";|' || char(9) || 'tab'),"
    " ('800', 'Q4', 'bell' || char(7) || 'esc' || char(27), 'EUR', 'back\\slash')";

// Reads the file written in the format given (csv or jsonl) and compares
// every value with the SIMDB file's (its text from ISO-8859-1, without the
// blanks around it, as vortel-table writes it); prints "same N rows".
constexpr const char *kReadBack = R"(
import csv, json, sqlite3, sys
form, path, db, delimiter = sys.argv[1:5]
names = ['CARRID', 'CARRNAME', 'URL']
con = sqlite3.connect(db)
con.text_factory = bytes
want = [[v.decode('latin-1').strip(' ') for v in row] for row in
        con.execute("SELECT CARRID, CARRNAME, URL FROM SCARR WHERE MANDT = '800' ORDER BY CARRID")]
if form == 'csv':
    with open(path, newline='', encoding='latin-1') as f:
        rows = list(csv.reader(f, delimiter=delimiter, strict=True))
    if rows[0] != names:
        sys.exit('header %r' % rows[0])
    got = rows[1:]
else:
    with open(path, 'rb') as f:
        lines = f.read().decode('utf-8').split('\n')
    if lines.pop() != '':
        sys.exit('no line end after the last row')
    got = []
    for line in lines:
        row = json.loads(line)
        if list(row) != names:
            sys.exit('keys %r' % list(row))
        got.append([row[n] for n in names])
if got != want:
    sys.exit('read %r\nheld %r' % (got, want))
print('same %d rows' % len(got))
)";

class TableFormatTest : public ::testing::Test {
protected:
  // A SIMDB file with the demo data and the awkward rows.
  static void SetUpTestSuite() {
    directory_ = fs::temp_directory_path() / ("table_format_test." + std::to_string(getpid()));
    fs::create_directories(directory_);
    database_ = (directory_ / "sim.db").string();
    std::string error;
    ASSERT_TRUE(SimControlCreateDatabase(database_, "46C", &error)) << error;
    ProcessResult inserted = RunProcess({"sqlite3", "-bail", database_, kAwkwardRows});
    ASSERT_EQ(inserted.exitCode, 0) << inserted.stderrText;
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
  }

  static ProcessResult Table(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {CommandPath("vortel-table"), "-c",
                                         "CLIENT=800 USER=DEMO PASSWD=welcome SIMDB=" + database_, "-t", "SCARR"});
    return RunProcess(arguments);
  }

  static fs::path directory_;
  static std::string database_;
};

fs::path TableFormatTest::directory_;
std::string TableFormatTest::database_;

TEST_F(TableFormatTest, ReadBackByPythonEqualsTheDatabase) {
  const struct {
    std::vector<std::string> options;
    const char *form;
    const char *delimiter; // for Python's csv reader
  } kCases[] = {
      {{"--format", "csv", "--header"}, "csv", ","},
      {{"--format", "csv", "--header", "--line-end", "crlf"}, "csv", ","},
      {{"--format", "csv", "--header", "-D", ";"}, "csv", ";"},
      {{"--format", "csv", "--header", "-D", "\t", "--line-end", "crlf"}, "csv", "\t"},
      {{"--format", "jsonl"}, "jsonl", ""},
      {{"--format", "jsonl", "--header", "-D", ";"}, "jsonl", ""},
  };
  fs::path file = directory_ / "scarr.out";
  for (const auto &c : kCases) {
    std::vector<std::string> arguments = {"-f", "CARRID,CARRNAME,URL", "-o", file.string()};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    SCOPED_TRACE(arguments.back());
    ProcessResult ours = Table(arguments);
    ASSERT_EQ(ours.exitCode, 0) << ours.stderrText;
    ProcessResult read = RunProcess({"python3", "-c", kReadBack, c.form, file.string(), database_, c.delimiter});
    EXPECT_EQ(read.exitCode, 0) << read.stderrText;
    EXPECT_EQ(read.stdoutText, "same 10 rows\n") << read.stderrText;
  }
}

// One row in each form, byte for byte: only CSV's own characters are quoted,
// the line end follows the option, and JSON carries UTF-8 and escapes.
TEST_F(TableFormatTest, WholeOutputOfAwkwardRows) {
  const struct {
    std::vector<std::string> options;
    std::string out;
  } kCases[] = {
      {{"--where", "CARRID = 'Q2'", "--format", "csv"}, "Q2,\"two\nlines\",\"cr\r\nlf\r\"\n"},
      {{"--where", "CARRID = 'Q2'", "--format", "csv", "--line-end", "crlf"}, "Q2,\"two\nlines\",\"cr\r\nlf\r\"\r\n"},
      {{"--where", "CARRID = 'Q3'", "--format", "csv", "-D", "|"}, "Q3|M\xFCller|\"\"\";|\ttab\"\n"},
      {{"--where", "CARRID = 'Q1'", "--format", "csv"}, "Q1,\"Comma, Inc\",\"say \"\"hi\"\", \"\"\"\"twice\"\"\"\"\"\n"},
      {{"--where", "CARRID = 'Q3'", "--format", "jsonl"},
       "{\"CARRID\":\"Q3\",\"CARRNAME\":\"M\xC3\xBCller\",\"URL\":\"\\\";|\\ttab\"}\n"},
      {{"--where", "CARRID = 'Q4'", "--format", "jsonl", "--line-end", "crlf"},
       "{\"CARRID\":\"Q4\",\"CARRNAME\":\"bell\\u0007esc\\u001b\",\"URL\":\"back\\\\slash\"}\r\n"},
      // The default form stays unquoted.
      {{"--where", "CARRID = 'Q1'"}, "Q1|Comma, Inc|say \"hi\", \"\"twice\"\"\n"},
  };
  for (const auto &c : kCases) {
    std::vector<std::string> arguments = {"-f", "CARRID,CARRNAME,URL"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    SCOPED_TRACE(c.out);
    ProcessResult ours = Table(arguments);
    ASSERT_EQ(ours.exitCode, 0) << ours.stderrText;
    EXPECT_EQ(ours.stdoutText, c.out);
  }
}

} // namespace
