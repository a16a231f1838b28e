// vortel-table as a process against a simulated system in a SIMDB file: its
// whole output equals what the sqlite3 command-line program prints from the
// same file for the same fields and condition; the refusals end with exit
// code 1 and say why; a write that fails part-way ends with exit code 2 and
// leaves only whole rows.
//
// The sqlite3 side: `sqlite3 -bail FILE "SELECT <columns> FROM <table> WHERE
// MANDT = '800' [AND (<condition>)] ORDER BY <primary key>"` in its default
// list mode (fields joined by '|', one line per row, no quoting), with
// -header and -separator for the cases that use --header and -D. Each column
// is converted by the rules by which R/3's RFC_READ_TABLE writes the field
// into its column of the dictionary length (ABAP's MOVE to a character
// field), without the blanks around it, as vortel-table writes it: text,
// dates, times and numeric texts as stored; packed numbers (stored as
// integers in units of their last decimal) and integers with their
// decimals and a trailing minus, cut on the left behind a '*' when the
// column is too narrow; raw bytes as hex() cut to the column; floating-point
// numbers in scientific notation rounded to the column.
#include "sim/engine/control.h"
#include "tests/support/process.h"
#include "tests/support/read_table_call.h"
#include "tests/support/scoped_environment.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// How a column is read out in the sqlite3 query.
enum class Kind { kStored, kNumber, kRaw, kFloat };

struct Column {
  const char *name;
  Kind kind = Kind::kStored;
  int width = 0; // the column's width in RFC_READ_TABLE's lines
  int decimals = 0;
};

// A number's text in its column: digits, the point before the decimals,
// '-' behind a negative value; a text wider than the column is cut on the
// left and starts with '*'.
std::string NumberExpression(const std::string &name, int width, int decimals) {
  std::string unit = "1" + std::string(static_cast<size_t>(decimals), '0');
  std::string digits = decimals == 0 ? "abs(" + name + ")"
                                     : "printf('%d.%0" + std::to_string(decimals) + "d', abs(" + name + ") / " +
                                           unit + ", abs(" + name + ") % " + unit + ")";
  std::string text = "(" + digits + " || CASE WHEN " + name + " < 0 THEN '-' ELSE '' END)";
  std::string w = std::to_string(width);
  return "CASE WHEN length(" + text + ") <= " + w + " THEN " + text + " ELSE '*' || substr(" + text +
         ", length(" + text + ") - " + w + " + 2) END";
}

// A floating-point number in scientific notation with as many mantissa
// digits as the column holds (exponents of two digits).
std::string FloatExpression(const std::string &name, int width) {
  std::string precision = "(" + std::to_string(width - 6) + " - (" + name + " < 0))";
  return "printf('%.' || " + precision + " || 'E', " + name + ")";
}

// The column as vortel-table writes it, named after the field.
std::string Expression(const Column &c) {
  std::string name = std::string("\"") + c.name + "\"";
  switch (c.kind) {
  case Kind::kStored:
    return name;
  case Kind::kRaw:
    return "substr(hex(" + name + "), 1, " + std::to_string(c.width) + ") AS " + name;
  case Kind::kFloat:
    return FloatExpression(name, c.width) + " AS " + name;
  case Kind::kNumber:
    return NumberExpression(name, c.width, c.decimals) + " AS " + name;
  }
  return name;
}

Column P(const char *name, int width, int decimals) { return {name, Kind::kNumber, width, decimals}; }
Column I(const char *name, int width) { return {name, Kind::kNumber, width, 0}; }

// The fields of the tables as the queries read them, and their keys.
const std::vector<Column> kScarr = {{"MANDT"}, {"CARRID"}, {"CARRNAME"}, {"CURRCODE"}, {"URL"}};
const std::vector<Column> kSpfli = {{"MANDT"},    {"CARRID"},    {"CONNID"},   {"COUNTRYFR"}, {"CITYFROM"},
                                    {"AIRPFROM"}, {"COUNTRYTO"}, {"CITYTO"},   {"AIRPTO"},    I("FLTIME", 10),
                                    {"DEPTIME"},  {"ARRTIME"},   P("DISTANCE", 9, 4), {"DISTID"}, {"FLTYPE"},
                                    I("PERIOD", 3)};
const std::vector<Column> kSflight = {{"MANDT"},          {"CARRID"},          {"CONNID"},
                                      {"FLDATE"},         P("PRICE", 15, 2),   {"CURRENCY"},
                                      {"PLANETYPE"},      I("SEATSMAX", 10),   I("SEATSOCC", 10),
                                      P("PAYMENTSUM", 17, 2), I("SEATSMAX_B", 10), I("SEATSOCC_B", 10),
                                      I("SEATSMAX_F", 10), I("SEATSOCC_F", 10)};
const std::vector<Column> kSbook = {
    {"MANDT"},     {"CARRID"},   {"CONNID"},    {"FLDATE"},      {"BOOKID"},        {"CUSTOMID"},
    {"CUSTTYPE"},  {"SMOKER"},   P("LUGGWEIGHT", 8, 4), {"WUNIT"}, {"INVOICE"},     {"CLASS"},
    P("FORCURAM", 15, 2), {"FORCURKEY"}, P("LOCCURAM", 15, 2), {"LOCCURKEY"}, {"ORDER_DATE"}, {"COUNTER"},
    {"AGENCYNUM"}, {"CANCELLED"}, {"RESERVED"},  {"PASSNAME"},    {"PASSFORM"},      {"PASSBIRTH"}};
const std::vector<Column> kWide = {{"MANDT"},         {"ID"},           {"TITLE"},
                                   {"NOTE1"},         P("AMOUNT", 15, 2), P("QUANTITY", 13, 3),
                                   I("COUNTER", 10),  {"NOTE2"},        {"VALID_FROM"},
                                   {"VALID_TIME"},    {"RATIO", Kind::kFloat, 16}, I("SMALL", 5),
                                   I("TINY", 3),      {"CODE", Kind::kRaw, 8}, {"NOTE3"},
                                   {"NUMBER"}};
const std::vector<Column> kLong = {{"MANDT"}, {"ID"}, {"SHORTTEXT"}};
const std::vector<Column> kScustom = {{"MANDT"},   {"ID"},     {"NAME"},      {"FORM"},     {"STREET"},
                                      {"POSTBOX"}, {"POSTCODE"}, {"CITY"},    {"COUNTRY"},  {"REGION"},
                                      {"TELEPHONE"}, {"CUSTTYPE"}, {"DISCOUNT"}, {"LANGU"}, {"EMAIL"},
                                      {"WEBUSER"}};

const char *KeyOf(const std::string &table) {
  if (table == "SCARR")
    return "CARRID";
  if (table == "SPFLI")
    return "CARRID, CONNID";
  if (table == "SFLIGHT")
    return "CARRID, CONNID, FLDATE";
  if (table == "SBOOK")
    return "CARRID, CONNID, FLDATE, BOOKID";
  return "ID"; // SCUSTOM, ZWIDEDEMO, ZLONGDEMO
}

std::vector<Column> Pick(const std::vector<Column> &all, const std::vector<std::string> &names) {
  if (names.empty())
    return all;
  std::vector<Column> picked;
  for (const std::string &name : names)
    for (const Column &c : all)
      if (name == c.name)
        picked.push_back(c);
  return picked;
}

std::string Join(const std::vector<std::string> &items, const char *between) {
  std::string text;
  for (const std::string &item : items)
    text += (text.empty() ? "" : between) + item;
  return text;
}

std::string ReadFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

size_t Lines(const std::string &text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

class VortelTableTest : public ::testing::Test {
protected:
  // One SIMDB file for the suite: the demo data and 3000 generated
  // bookings, so that SBOOK spans many blocks.
  static void SetUpTestSuite() {
    directory_ = fs::temp_directory_path() / ("vortel_table_test." + std::to_string(getpid()));
    fs::create_directories(directory_);
    database_ = (directory_ / "sim.db").string();
    std::string error;
    ASSERT_TRUE(SimControlCreateDatabase(database_, "46C", &error)) << error;
    ProcessResult generated =
        RunProcess({BuildPath("bin/vortel-sim"), "generate", database_, "--bookings", "3000"});
    ASSERT_EQ(generated.exitCode, 0) << generated.stderrText;
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
  }

  static std::string Connection(const char *user = "DEMO", const char *password = "welcome") {
    return std::string("CLIENT=800 USER=") + user + " PASSWD=" + password + " SIMDB=" + database_;
  }

  static ProcessResult Table(std::vector<std::string> arguments, const std::string &connection = Connection()) {
    arguments.insert(arguments.begin(), {CommandPath("vortel-table"), "-c", connection});
    return RunProcess(arguments);
  }

  // What sqlite3 prints for columns of table (client 800, key order).
  static ProcessResult Sqlite(const std::string &table, const std::vector<Column> &columns,
                              const std::string &condition, std::vector<std::string> options = {}) {
    std::vector<std::string> expressions;
    for (const Column &c : columns)
      expressions.push_back(Expression(c));
    std::string sql = "SELECT " + Join(expressions, ", ") + " FROM " + table + " WHERE MANDT = '800'" +
                      (condition.empty() ? "" : " AND (" + condition + ")") + " ORDER BY " + KeyOf(table);
    options.insert(options.begin(), {"sqlite3", "-bail"});
    options.push_back(database_);
    options.push_back(sql);
    return RunProcess(options);
  }

  static fs::path directory_;
  static std::string database_;
};

fs::path VortelTableTest::directory_;
std::string VortelTableTest::database_;

// Whole outputs compared. Each case gives the R/3 condition and the same
// condition for SQLite (packed values there are in units of the last
// decimal).
TEST_F(VortelTableTest, OutputEqualsSqlite) {
  const struct {
    const char *table;
    std::vector<std::string> fields;
    const char *where;     // for vortel-table
    const char *sqlWhere;  // for sqlite3
    std::vector<std::string> extra;        // more vortel-table options
    std::vector<std::string> sqliteExtra;  // the matching sqlite3 options
  } kCases[] = {
      {"SCARR", {}, "", "", {}, {}},
      {"SFLIGHT", {}, "", "", {"--header"}, {"-header"}},
      {"SPFLI", {"CARRID", "CONNID", "CITYFROM", "CITYTO", "DISTANCE", "FLTIME", "PERIOD", "DEPTIME"},
       "CARRID = 'LH' OR DISTANCE > 5000", "CARRID = 'LH' OR DISTANCE > 50000000", {"-D", ";"}, {"-separator", ";"}},
      // Every booking, some 50 rows per call.
      {"SBOOK", {}, "", "", {"--budget", "8000"}, {}},
      {"SBOOK", {"PASSNAME", "BOOKID", "LOCCURAM", "CLASS"}, "CLASS = 'F' AND LOCCURAM >= '1000.00'",
       "CLASS = 'F' AND LOCCURAM >= 100000", {}, {}},
      // Rows of 613 bytes: two field groups per block.
      {"ZWIDEDEMO", {}, "", "", {"--budget", "2000"}, {}},
      {"ZWIDEDEMO", {"NOTE3", "ID", "AMOUNT", "RATIO", "CODE"}, "SMALL < 0", "SMALL < 0", {}, {}},
      // LONGTEXT is wider than a line; the other fields are read.
      {"ZLONGDEMO", {"MANDT", "ID", "SHORTTEXT"}, "", "", {}, {}},
      // The customers of the demo and the generated bookings.
      {"SCUSTOM", {}, "", "", {}, {}},
      {"SCUSTOM", {"NAME", "ID", "CITY", "DISCOUNT"}, "CUSTTYPE = 'B' AND COUNTRY = 'DE'",
       "CUSTTYPE = 'B' AND COUNTRY = 'DE'", {"-D", ";"}, {"-separator", ";"}},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(std::string(c.table) + " " + c.where);
    std::vector<std::string> arguments = {"-t", c.table};
    if (!c.fields.empty())
      arguments.insert(arguments.end(), {"-f", Join(c.fields, ",")});
    if (*c.where)
      arguments.insert(arguments.end(), {"--where", c.where});
    arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
    ProcessResult ours = Table(arguments);
    ASSERT_EQ(ours.exitCode, 0) << ours.stderrText;
    EXPECT_EQ(ours.stderrText, "");
    const std::vector<Column> all = std::string(c.table) == "SCARR"     ? kScarr
                                    : std::string(c.table) == "SPFLI"   ? kSpfli
                                    : std::string(c.table) == "SFLIGHT" ? kSflight
                                    : std::string(c.table) == "SBOOK"   ? kSbook
                                    : std::string(c.table) == "ZLONGDEMO" ? kLong
                                    : std::string(c.table) == "SCUSTOM" ? kScustom
                                                                        : kWide;
    ProcessResult theirs = Sqlite(c.table, Pick(all, c.fields), c.sqlWhere, c.sqliteExtra);
    ASSERT_EQ(theirs.exitCode, 0) << theirs.stderrText;
    EXPECT_GT(Lines(theirs.stdoutText), 1u);
    EXPECT_EQ(ours.stdoutText, theirs.stdoutText);
  }
}

// Every table of the simulated system: vortel-table writes what
// RFC_READ_TABLE's text columns hold, without the blanks around them. The
// columns are read here one field per call (so no grouping of the
// extraction is involved), each at its OFFSET and LENGTH; a field wider
// than a line (ZLONGDEMO-LONGTEXT) is left out on both sides.
TEST_F(VortelTableTest, OutputEqualsTheTextColumnsOfReadTable) {
  TestConnection c(Connection());
  ASSERT_NE(c.handle, 0u) << c.error.message;
  for (const char *table : {"SCARR", "SPFLI", "SFLIGHT", "SBOOK", "SCUSTOM", "ZWIDEDEMO", "ZLONGDEMO"}) {
    SCOPED_TRACE(table);
    ReadRequest describe;
    describe.table = table;
    describe.noData = true;
    ReadResult described = ReadTable(c.handle, describe);
    ASSERT_EQ(described.result, kRfcOk) << described.message;
    std::vector<std::string> names, lines;
    for (const FieldRow &f : described.fields) {
      if (f.length > 512)
        continue;
      names.push_back(f.name);
      ReadRequest one;
      one.table = table;
      one.fields = {f.name};
      ReadResult read = ReadTable(c.handle, one);
      ASSERT_EQ(read.result, kRfcOk) << f.name << ": " << read.message;
      lines.resize(read.lines.size());
      std::vector<TextRow> rows = DecodeRows(read);
      for (size_t i = 0; i < rows.size(); ++i)
        lines[i] += (names.size() == 1 ? "" : "|") + rows[i].at(f.name);
    }
    ASSERT_FALSE(lines.empty());
    ProcessResult ours = Table({"-t", table, "-f", Join(names, ",")});
    ASSERT_EQ(ours.exitCode, 0) << ours.stderrText;
    EXPECT_EQ(ours.stdoutText, Join(lines, "\n") + "\n");
  }
}

// A condition longer than a line goes out in lines of at most 72
// characters, each ending between words: the literal 'NEW YORK' that would
// straddle the 72nd character moves to the next line whole.
TEST_F(VortelTableTest, LongConditionSplitBetweenWords) {
  const std::string where = "CARRID <> 'ZZ' AND CARRID <> 'ZY' AND CONNID <> '99' AND ( CITYFROM = 'NEW YORK' "
                            "OR CITYTO = 'SAN FRANCISCO' ) AND FLTIME > 100";
  size_t literal = where.find("'NEW YORK'");
  ASSERT_LT(literal, 72u);
  ASSERT_GT(literal + 10, 72u);
  ProcessResult ours = Table({"-t", "SPFLI", "-f", "CARRID,CONNID,CITYFROM,CITYTO", "--where", where});
  ASSERT_EQ(ours.exitCode, 0) << ours.stderrText;
  ProcessResult theirs = Sqlite("SPFLI", {{"CARRID"}, {"CONNID"}, {"CITYFROM"}, {"CITYTO"}},
                                "CARRID <> 'ZZ' AND CARRID <> 'ZY' AND CONNID <> '0099' AND (CITYFROM = "
                                "'NEW YORK' OR CITYTO = 'SAN FRANCISCO') AND FLTIME > 100");
  ASSERT_EQ(theirs.exitCode, 0) << theirs.stderrText;
  EXPECT_EQ(Lines(theirs.stdoutText), 4u);
  EXPECT_EQ(ours.stdoutText, theirs.stdoutText);
}

TEST_F(VortelTableTest, RowLimitAndOutputFile) {
  fs::path file = directory_ / "sflight.txt";
  ProcessResult limited = Table({"-t", "SFLIGHT", "-n", "5", "-o", file.string(), "--budget", "200"});
  ASSERT_EQ(limited.exitCode, 0) << limited.stderrText;
  EXPECT_EQ(limited.stdoutText, "");
  ProcessResult whole = Table({"-t", "SFLIGHT"});
  ASSERT_EQ(whole.exitCode, 0);
  size_t end = 0;
  for (int i = 0; i < 5; ++i)
    end = whole.stdoutText.find('\n', end) + 1;
  ASSERT_LT(end, whole.stdoutText.size());
  EXPECT_EQ(ReadFile(file), whole.stdoutText.substr(0, end));
  // Only "-" stands for standard output: a file name that starts with a
  // dash names a file like any other.
  std::string command = "cd \"$2\" && exec \"$0\" -c \"$1\" -t SFLIGHT -n 5 -o -rows.txt";
  ProcessResult dashed =
      RunProcess({"/bin/sh", "-c", command, CommandPath("vortel-table"), Connection(), directory_.string()});
  ASSERT_EQ(dashed.exitCode, 0) << dashed.stderrText;
  EXPECT_EQ(dashed.stdoutText, "");
  EXPECT_EQ(ReadFile(directory_ / "-rows.txt"), whole.stdoutText.substr(0, end));
}

// --schema - writes the table's definition to standard output while the
// rows go to a file; with the rows on standard output too, or -o naming the
// schema's file, it is refused before the logon.
TEST_F(VortelTableTest, SchemaToStandardOutputOrRefusedWhereItMeetsTheRows) {
  fs::path file = directory_ / "scarr.csv";
  ProcessResult split = Table({"-t", "SCARR", "--format", "csv", "--schema", "-", "-o", file.string()});
  ASSERT_EQ(split.exitCode, 0) << split.stderrText;
  EXPECT_EQ(split.stdoutText.rfind("CREATE TABLE \"SCARR\" (\n  \"MANDT\" VARCHAR(3),\n", 0), 0u) << split.stdoutText;
  EXPECT_FALSE(fs::exists("-")) << "no file named -";
  EXPECT_EQ(Lines(ReadFile(file)), 6u);
  const struct {
    std::vector<std::string> words;
    const char *message;
  } kRefused[] = {
      {{"--schema", "-"}, "vortel-table: --schema - and the rows would both go to standard output: give -o FILE\n"},
      {{"--schema", "-", "-o", "-"},
       "vortel-table: --schema - and the rows would both go to standard output: give -o FILE\n"},
      {{"--schema", file.string(), "-o", file.string()}, "vortel-table: --schema and -o name the same file\n"},
      {{"--schema", (directory_ / "." / "scarr.csv").string(), "-o", file.string()},
       "vortel-table: --schema and -o name the same file\n"},
  };
  const std::string before = ReadFile(file);
  for (const auto &c : kRefused) {
    std::vector<std::string> words = {"-t", "SCARR", "--format", "csv"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    ProcessResult r = Table(words);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.stderrText, PlatformText(c.message));
    EXPECT_EQ(r.stdoutText, "");
  }
  EXPECT_EQ(ReadFile(file), before);
}

// The spools of --parallel go where TMPDIR says, and none is left there;
// a TMPDIR that cannot hold them stops the read with a message.
TEST_F(VortelTableTest, SpoolsGoWhereTmpdirSays) {
  if (CommandsAreWindows())
    GTEST_SKIP() << "the Windows build takes its temporary files where TMP says";
  fs::path spools = directory_ / "spools";
  fs::create_directories(spools);
  ProcessResult one = Table({"-t", "SBOOK"});
  ASSERT_EQ(one.exitCode, 0) << one.stderrText;
  {
    ScopedEnvironment tmpdir("TMPDIR", spools.string());
    ProcessResult parallel = Table({"-t", "SBOOK", "--parallel", "4"});
    EXPECT_EQ(parallel.exitCode, 0) << parallel.stderrText;
    EXPECT_TRUE(parallel.stdoutText == one.stdoutText);
    EXPECT_TRUE(fs::is_empty(spools)) << "no spool left behind";
  }
  ScopedEnvironment tmpdir("TMPDIR", (directory_ / "missing").string());
  ProcessResult nowhere = Table({"-t", "SBOOK", "--parallel", "4"});
  EXPECT_EQ(nowhere.exitCode, 2) << nowhere.stderrText;
  EXPECT_NE(nowhere.stderrText.find("no temporary file for the rows of a range"), std::string::npos)
      << nowhere.stderrText;
}

// Nothing extracted: exit code 1, no output, and a message that says why.
TEST_F(VortelTableTest, RefusalsSayWhy) {
  const std::string longWord(73, 'A');
  const struct {
    std::vector<std::string> arguments;
    std::string connection;
    const char *says;
  } kCases[] = {
      {{"-t", "SCARR"}, Connection("DEMO", "wrong"), "logon failed"},
      {{"-t", "ZNOTATABLE"}, Connection(), "unknown table (table ZNOTATABLE)"},
      {{"-t", "SCARR", "-f", "CARRID,NOFIELD"}, Connection(), "unknown field (table SCARR)"},
      {{"-t", "SCARR", "--where", "CARRID = "}, Connection(), "invalid condition (table SCARR)"},
      {{"-t", "SBOOK"}, Connection("RESTRICTED", "restricted"), "not authorised (table SBOOK)"},
      {{"-t", "SCUSTOM"}, Connection("RESTRICTED", "restricted"), "not authorised (table SCUSTOM)"},
      {{"-t", "ZLONGDEMO"}, Connection(), "rows too wide for RFC_READ_TABLE (table ZLONGDEMO): "
                                          "DATA_BUFFER_EXCEEDED Field LONGTEXT is 600 bytes wide"},
      {{"-t", "SCARR", "--where", "CARRID = '" + longWord + "'"}, Connection(),
       "a word or quoted literal of 75 characters"},
      {{"-t", "SCARR", "-n", "0"}, Connection(), "-n takes a number of rows"},
      {{"-t", "SCARR", "--budget", "x"}, Connection(), "--budget takes a number of bytes"},
      {{"-t", "SCARR", "-f", "CARRID,,URL"}, Connection(), "-f has an empty field name"},
      {{"-t", "SCARR", "-f", "carrid,CARRID"}, Connection(), "-f names a field twice"},
      {{"-t", "SCARR", "--bogus"}, Connection(), "unknown option"},
      // A connection string given without quotes leaves its words behind,
      // password included: the refusal must not show them.
      {{"-t", "SCARR", "PASSWD=welcome"}, Connection(), "stray word"},
      {{"-t", "SCARR", "welcome"}, Connection(), "stray word"},
      {{"-t", "SCARR", "--passwd=welcome"}, Connection(), "unknown option --passwd"},
      {{"-t", "SCARR", "--header=welcome"}, Connection(), "--header takes no value"},
      {{"-t"}, Connection(), "-t needs a value"},
      {{"-f", "CARRID"}, Connection(), "-t TABLE is required"},
  };
  for (const auto &c : kCases) {
    fs::path file = directory_ / "refused.txt";
    std::vector<std::string> arguments = {"-o", file.string()};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    ProcessResult result = Table(arguments, c.connection);
    EXPECT_EQ(result.exitCode, 1) << c.says;
    EXPECT_NE(result.stderrText.find(c.says), std::string::npos) << result.stderrText;
    EXPECT_FALSE(fs::exists(file)) << c.says;
    EXPECT_EQ(result.stderrText.find("welcome"), std::string::npos);
  }
}

// The output file cannot grow beyond a limit (the file size limit of the
// process, whose signal the command turns into a failed write): the run
// ends with exit code 2 and says so, and the file of that name stays as it
// was, with nothing left beside it.
TEST_F(VortelTableTest, WriteFailureKeepsTheOldFile) {
  if (CommandsAreWindows())
    GTEST_SKIP() << "a file size limit (ulimit -f, SIGXFSZ) is POSIX's; under wine it stops wine itself";
  fs::path file = directory_ / "sbook.txt";
  std::ofstream(file, std::ios::binary) << "old\n";
  std::string command = "ulimit -f 400; exec \"$0\" -c \"$1\" -t SBOOK -o \"$2\"";
  ProcessResult cut = RunProcess({"/bin/sh", "-c", command, CommandPath("vortel-table"), Connection(), file.string()});
  EXPECT_EQ(cut.signal, 0);
  ASSERT_EQ(cut.exitCode, 2) << cut.stderrText;
  EXPECT_EQ(ReadFile(file), "old\n");
  EXPECT_NE(cut.stderrText.find("cannot write " + file.string() + " (it is left as it was)"), std::string::npos)
      << cut.stderrText;
  size_t entries = 0;
  for (const auto &entry : fs::directory_iterator(directory_))
    entries += entry.path().filename().string().rfind("sbook.txt", 0) == 0 ? 1 : 0;
  EXPECT_EQ(entries, 1u);
}

// The output file where the shell opened it: standard output appended to a
// log continues the log, and a write-protected file is refused before
// anything is extracted (exit code 1, as for any file that cannot be
// written) and stays as it was.
TEST_F(VortelTableTest, OutputFilesAsTheShellWouldWriteThem) {
  if (CommandsAreWindows())
    GTEST_SKIP() << "/dev/stdout and read-only mode bits are POSIX's";
  ProcessResult whole = Table({"-t", "SFLIGHT", "-n", "5"});
  ASSERT_EQ(whole.exitCode, 0) << whole.stderrText;
  fs::path log = directory_ / "log.txt";
  std::ofstream(log, std::ios::binary) << "earlier\n";
  std::string command = "exec \"$0\" -c \"$1\" -t SFLIGHT -n 5 -o /dev/stdout >> \"$2\"";
  ProcessResult appended =
      RunProcess({"/bin/sh", "-c", command, CommandPath("vortel-table"), Connection(), log.string()});
  ASSERT_EQ(appended.exitCode, 0) << appended.stderrText;
  EXPECT_EQ(ReadFile(log), "earlier\n" + whole.stdoutText);

  fs::path locked = directory_ / "locked.txt";
  std::ofstream(locked, std::ios::binary) << "old\n";
  fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  ProcessResult refused = Table({"-t", "SFLIGHT", "-n", "5", "-o", locked.string()});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.stderrText,
            "vortel-table: nothing extracted: cannot write " + locked.string() + ": Permission denied\n");
  EXPECT_EQ(ReadFile(locked), "old\n");
}

TEST_F(VortelTableTest, Help) {
  for (const char *option : {"-h", "--help"}) {
    ProcessResult help = RunProcess({CommandPath("vortel-table"), option});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.stdoutText.rfind("Usage: vortel-table -c CONNECTION -t TABLE", 0), 0u);
    EXPECT_NE(help.stdoutText.find("Exit codes:"), std::string::npos);
  }
}

} // namespace
