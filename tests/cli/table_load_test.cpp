// vortel-table's CSV and JSON lines loaded as data tools' users load them,
// with the table definition --schema writes: into SQLite (Python's sqlite3
// and csv modules, and the sqlite3 command's .import as docs/vortel-table.md shows)
// and into DuckDB (the npm registry's @duckdb/node-api, which
// scripts/setup.sh installs; without it those cases skip and say why).
// tests/cli/table_load.py compares counts, sums, minimums and maximums per
// column with the same SQL over the SIMDB file's rows. ZWIDEDEMO holds
// negative amounts, numeric texts with leading zeros, floats, raw bytes and
// a value R/3 cannot write (SMALL of row 12); the row added here holds the
// initial date and time and an ISO-8859-1 text.
#include "sim/engine/control.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/vortel_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Row 13: the initial date and time, "Müller" in ISO-8859-1, a number of
// leading zeros and an amount below one.
constexpr const char *kRow13 =
    "INSERT INTO ZWIDEDEMO (MANDT, ID, TITLE, NOTE1, AMOUNT, QUANTITY, COUNTER, NOTE2, VALID_FROM,"
    " VALID_TIME, RATIO, SMALL, TINY, CODE, NOTE3, NUMBER) VALUES ('800', '000013',"
    " CAST(X'4DFC6C6C6572' AS TEXT), 'n1', -5, 0, 0, 'n2', '00000000', '000000', -1.5e-7, 7, 0,"
    " X'0000000000000000', 'n3', '000000000042')";

// What R/3 cannot hand on whole in ZWIDEDEMO: SMALL of row 12 (-12000 in 5
// characters) and the raw CODE, of which the column of 8 characters holds
// the first 8 hexadecimal digits.
const std::vector<std::string> kWideLimits = {"SMALL:12", "CODE~8"};

const std::string kSource = std::getenv("VORTEL_SOURCE") ? std::getenv("VORTEL_SOURCE") : "";

class TableLoadTest : public ::testing::Test {
public:
  static void SetUpTestSuite() {
    dir_ = new TempDir();
    database_ = dir_->file("sim.db");
    std::string error;
    ASSERT_TRUE(SimControlCreateDatabase(database_, "46C", &error)) << error;
    ProcessResult inserted = RunProcess({"sqlite3", "-bail", database_, kRow13});
    ASSERT_EQ(inserted.exitCode, 0) << inserted.stderrText;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  // Why DuckDB cannot be used here, or "".
  static std::string DuckdbMissing() {
    if (!fs::exists(fs::path(kSource) / ".cache/npm/node_modules/@duckdb/node-api"))
      return "@duckdb/node-api is not installed in .cache/npm (scripts/setup.sh installs it from the npm registry)";
    if (RunProcess({"node", "--version"}).exitCode != 0)
      return "node is not on PATH";
    return "";
  }

  struct Written {
    std::string data;
    std::string schema;
  };
  // vortel-table's output of table in form (csv with its header, or jsonl)
  // and its definition; expects exit code exitCode and the message err.
  static Written Write(const std::string &table, const std::string &form, int exitCode, const std::string &err) {
    Written files{dir_->file(table + "." + form), dir_->file(table + "." + form + ".sql")};
    ProcessResult run = RunProcess({CommandPath("vortel-table"), "-c", kLogon + " SIMDB=" + database_, "-t", table,
                                    "--format", form, "--header", "--schema", files.schema, "-o", files.data});
    EXPECT_EQ(run.exitCode, exitCode) << run.stderrText;
    EXPECT_EQ(run.stderrText, PlatformText(err));
    return files;
  }

  // table_load.py's report on the files loaded by engine.
  static ProcessResult Load(const std::string &engine, const std::string &form, const Written &files,
                            const std::string &table, const std::string &encoding,
                            const std::vector<std::string> &limits = {}) {
    std::vector<std::string> argv = {"python3", kSource + "/tests/cli/table_load.py", engine, form, files.data,
                                     files.schema, database_, table, encoding};
    argv.insert(argv.end(), limits.begin(), limits.end());
    return RunProcess(argv);
  }

  // The sum of a packed column as the SIMDB file holds it (in units of its
  // last decimal), written with its decimals.
  static std::string HeldSum(const std::string &table, const std::string &column, size_t decimals) {
    ProcessResult sum = RunProcess({"sqlite3", database_,
                                    "SELECT sum(\"" + column + "\") FROM \"" + table + "\" WHERE MANDT = '800'"});
    std::string digits = sum.stdoutText.substr(0, sum.stdoutText.find('\n'));
    bool negative = !digits.empty() && digits[0] == '-';
    if (negative)
      digits.erase(0, 1);
    digits.insert(0, decimals + 1 > digits.size() ? decimals + 1 - digits.size() : 0, '0');
    return (negative ? "-" : "") + digits.insert(digits.size() - decimals, ".");
  }

  static TempDir *dir_;
  static std::string database_;
};

TempDir *TableLoadTest::dir_ = nullptr;
std::string TableLoadTest::database_;

const std::string kSmallLost = "vortel-table: values lost in field SMALL: 1 (R/3 could not fit them into their "
                               "text column and wrote *...; written as ";

struct LoadCase {
  const char *engine;
  const char *form;
  const char *locale;
  const char *encoding; // of the CSV
};

// The CSV's encoding as the commands under test write it: the Windows build
// under wine writes its ANSI code page, 1252, whatever the locale (wine
// follows the locale's language, not its codeset), which is ISO-8859-1 for
// every character of these tables.
std::string CsvEncoding(const LoadCase &c) {
  return CommandsAreWindows() && std::string(c.form) == "csv" ? "latin-1" : c.encoding;
}

// The cases that hold for the commands under test: DuckDB reads CSV only
// in UTF-8, which the Windows build under wine does not write.
std::vector<LoadCase> Applicable(std::initializer_list<LoadCase> cases) {
  std::vector<LoadCase> applicable;
  for (const LoadCase &c : cases)
    if (!(CommandsAreWindows() && std::string(c.engine) == "duckdb" && std::string(c.form) == "csv"))
      applicable.push_back(c);
  return applicable;
}

// The loaded ZWIDEDEMO equals the SIMDB file column by column, and the sum
// of AMOUNT is the file's, from CSV and from JSON lines alike.
void ExpectWideTableLoads(const LoadCase &c) {
  SCOPED_TRACE(std::string(c.engine) + " " + c.form + " " + c.locale);
  ScopedEnvironment locale("LC_ALL", c.locale);
  bool json = std::string(c.form) == "jsonl";
  TableLoadTest::Written files =
      TableLoadTest::Write("ZWIDEDEMO", c.form, 2, kSmallLost + (json ? "null)\n" : "empty fields)\n"));
  ProcessResult loaded = TableLoadTest::Load(c.engine, c.form, files, "ZWIDEDEMO", CsvEncoding(c), kWideLimits);
  ASSERT_EQ(loaded.exitCode, 0) << loaded.stderrText;
  EXPECT_EQ(loaded.stdoutText.substr(0, loaded.stdoutText.find("sum QUANTITY")),
            "same 13 rows\nsum AMOUNT " + TableLoadTest::HeldSum("ZWIDEDEMO", "AMOUNT", 2) + "\n");
}

// The forms of docs/vortel-table.md: the sqlite3 command reads the definition and imports
// the CSV after its header line; DuckDB copies the CSV and the JSON lines
// into the table; every booking arrives with its column's type.
void ExpectBookingsLoad(const LoadCase &c) {
  SCOPED_TRACE(std::string(c.engine) + " " + c.form);
  ScopedEnvironment locale("LC_ALL", c.locale);
  ProcessResult count =
      RunProcess({"sqlite3", TableLoadTest::database_, "SELECT count(*) FROM SBOOK WHERE MANDT = '800'"});
  TableLoadTest::Written files = TableLoadTest::Write("SBOOK", c.form, 0, "");
  ProcessResult loaded = TableLoadTest::Load(c.engine, c.form, files, "SBOOK", CsvEncoding(c));
  ASSERT_EQ(loaded.exitCode, 0) << loaded.stderrText;
  EXPECT_EQ(loaded.stdoutText.substr(0, loaded.stdoutText.find('\n') + 1),
            "same " + count.stdoutText.substr(0, count.stdoutText.find('\n')) + " rows\n");
  EXPECT_NE(loaded.stdoutText.find("sum LOCCURAM " + TableLoadTest::HeldSum("SBOOK", "LOCCURAM", 2) + "\n"),
            std::string::npos)
      << loaded.stdoutText;
}

TEST_F(TableLoadTest, WideTableIntoSqlite) {
  for (const LoadCase &c : {LoadCase{"sqlite", "csv", "C", "latin-1"}, LoadCase{"sqlite", "csv", "C.UTF-8", "utf-8"},
                            LoadCase{"sqlite", "jsonl", "C", "utf-8"}})
    ExpectWideTableLoads(c);
}

// DuckDB reads CSV only in UTF-8: its CSV is written under a UTF-8 locale.
TEST_F(TableLoadTest, WideTableIntoDuckdb) {
  if (std::string missing = DuckdbMissing(); !missing.empty())
    GTEST_SKIP() << missing;
  for (const LoadCase &c :
       Applicable({LoadCase{"duckdb", "csv", "C.UTF-8", "utf-8"}, LoadCase{"duckdb", "jsonl", "C", "utf-8"}}))
    ExpectWideTableLoads(c);
}

TEST_F(TableLoadTest, BookingsIntoSqliteByTheReadmesCommands) {
  for (const LoadCase &c : {LoadCase{"sqlite3-cli", "csv", "C.UTF-8", "utf-8"}, LoadCase{"sqlite", "jsonl", "C", "utf-8"}})
    ExpectBookingsLoad(c);
}

TEST_F(TableLoadTest, BookingsIntoDuckdbByTheReadmesCommands) {
  if (std::string missing = DuckdbMissing(); !missing.empty())
    GTEST_SKIP() << missing;
  for (const LoadCase &c :
       Applicable({LoadCase{"duckdb", "csv", "C.UTF-8", "utf-8"}, LoadCase{"duckdb", "jsonl", "C", "utf-8"}}))
    ExpectBookingsLoad(c);
}

} // namespace
