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
// is written as vortel-table writes the field's text: text, dates, times,
// numeric texts and integers as stored; packed numbers (stored as integers
// in units of their last decimal) with six decimals; raw bytes as hex();
// floating-point numbers with 17 significant digits.
#include "sim/engine/control.h"
#include "tests/support/process.h"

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
enum class Kind { kStored, kPacked, kRaw, kFloat };

struct Column {
  const char *name;
  Kind kind = Kind::kStored;
  int decimals = 0;
};

// The column as vortel-table writes it, named after the field.
std::string Expression(const Column &c) {
  std::string name = std::string("\"") + c.name + "\"";
  switch (c.kind) {
  case Kind::kStored:
    return name;
  case Kind::kRaw:
    return "hex(" + name + ") AS " + name;
  case Kind::kFloat:
    // 17 significant digits, without the ".0" that sqlite3 adds to whole numbers.
    return "CASE WHEN " + name + " = CAST(" + name + " AS INTEGER) THEN printf('%d', CAST(" + name +
           " AS INTEGER)) ELSE printf('%!.17g', " + name + ") END AS " + name;
  case Kind::kPacked: {
    std::string unit = "1" + std::string(static_cast<size_t>(c.decimals), '0');
    std::string format = "%s%d." + (c.decimals ? "%0" + std::to_string(c.decimals) + "d" : std::string()) +
                         std::string(static_cast<size_t>(6 - c.decimals), '0');
    std::string sign = "CASE WHEN " + name + " < 0 THEN '-' ELSE '' END";
    return "printf('" + format + "', " + sign + ", abs(" + name + ") / " + unit +
           (c.decimals ? ", abs(" + name + ") % " + unit : std::string()) + ") AS " + name;
  }
  }
  return name;
}

Column P(const char *name, int decimals) { return {name, Kind::kPacked, decimals}; }

// The fields of the tables as the queries read them, and their keys.
const std::vector<Column> kScarr = {{"MANDT"}, {"CARRID"}, {"CARRNAME"}, {"CURRCODE"}, {"URL"}};
const std::vector<Column> kSpfli = {{"MANDT"},    {"CARRID"},    {"CONNID"},   {"COUNTRYFR"}, {"CITYFROM"},
                                    {"AIRPFROM"}, {"COUNTRYTO"}, {"CITYTO"},   {"AIRPTO"},    {"FLTIME"},
                                    {"DEPTIME"},  {"ARRTIME"},   P("DISTANCE", 4), {"DISTID"}, {"FLTYPE"},
                                    {"PERIOD"}};
const std::vector<Column> kSflight = {{"MANDT"},      {"CARRID"},     {"CONNID"},     {"FLDATE"},
                                      P("PRICE", 2),  {"CURRENCY"},   {"PLANETYPE"},  {"SEATSMAX"},
                                      {"SEATSOCC"},   P("PAYMENTSUM", 2), {"SEATSMAX_B"}, {"SEATSOCC_B"},
                                      {"SEATSMAX_F"}, {"SEATSOCC_F"}};
const std::vector<Column> kSbook = {
    {"MANDT"},     {"CARRID"},   {"CONNID"},    {"FLDATE"},      {"BOOKID"},        {"CUSTOMID"},
    {"CUSTTYPE"},  {"SMOKER"},   P("LUGGWEIGHT", 4), {"WUNIT"}, {"INVOICE"},       {"CLASS"},
    P("FORCURAM", 2), {"FORCURKEY"}, P("LOCCURAM", 2), {"LOCCURKEY"}, {"ORDER_DATE"}, {"COUNTER"},
    {"AGENCYNUM"}, {"CANCELLED"}, {"RESERVED"},  {"PASSNAME"},    {"PASSFORM"},      {"PASSBIRTH"}};
const std::vector<Column> kWide = {{"MANDT"},       {"ID"},        {"TITLE"},       {"NOTE1"},
                                   P("AMOUNT", 2),  P("QUANTITY", 3), {"COUNTER"}, {"NOTE2"},
                                   {"VALID_FROM"},  {"VALID_TIME"}, {"RATIO", Kind::kFloat}, {"SMALL"},
                                   {"TINY"},        {"CODE", Kind::kRaw}, {"NOTE3"}, {"NUMBER"}};

const char *KeyOf(const std::string &table) {
  if (table == "SCARR")
    return "CARRID";
  if (table == "SPFLI")
    return "CARRID, CONNID";
  if (table == "SFLIGHT")
    return "CARRID, CONNID, FLDATE";
  if (table == "SBOOK")
    return "CARRID, CONNID, FLDATE, BOOKID";
  return "ID";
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
        RunProcess({BuildPath("tools/vortel-sim"), "generate", database_, "--bookings", "3000"});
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
                                                                        : kWide;
    ProcessResult theirs = Sqlite(c.table, Pick(all, c.fields), c.sqlWhere, c.sqliteExtra);
    ASSERT_EQ(theirs.exitCode, 0) << theirs.stderrText;
    EXPECT_GT(Lines(theirs.stdoutText), 1u);
    EXPECT_EQ(ours.stdoutText, theirs.stdoutText);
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

TEST_F(VortelTableTest, Help) {
  for (const char *option : {"-h", "--help"}) {
    ProcessResult help = RunProcess({CommandPath("vortel-table"), option});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.stdoutText.rfind("Usage: vortel-table -c CONNECTION -t TABLE", 0), 0u);
    EXPECT_NE(help.stdoutText.find("Exit codes:"), std::string::npos);
  }
}

} // namespace
