// vortel-table reading tables that other sessions change while it reads,
// embedded and over TCP (a server on a thread of this process, so that the
// simulated system's call hook reaches it), with one session and with four:
// after each call of RFC_READ_TABLE the hook commits bookings before and
// after the read position and deletes others. Every key comes once and in
// key order, and every row that existed throughout the read is there. Rows
// wider than a line, read in parts, are never put together from two
// records while rows come and go between the parts' calls. And --resume
// of a file that a run left when it stopped: it goes on only with the
// options the file was written with, counts -n over the whole file, and
// takes a file without its resume state only where nothing is in doubt.
#include "sim/engine/control.h"
#include "sim/engine/db.h"
#include "sim/flight/generate.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/server_thread.h"
#include "tests/support/stream_capture.h"
#include "tests/support/vortel_process.h"
#include "tools/table_dump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Key = std::vector<std::string>;

const std::string kLogon = "CLIENT=800 USER=DEMO PASSWD=welcome";

// The rows of a query, each the texts of its first columns.
std::vector<Key> Query(const std::string &path, const std::string &sql, int columns) {
  SimDb db;
  std::string error;
  EXPECT_TRUE(db.Open(path, false, &error)) << error;
  SimStatement select(db, sql.c_str());
  std::vector<Key> rows;
  while (select.Row()) {
    Key row;
    for (int i = 0; i < columns; ++i)
      row.push_back(select.Text(i));
    rows.push_back(row);
  }
  return rows;
}

// The lines of text, each cut at '|' into fields without trailing blanks.
std::vector<Key> Fields(const std::string &text, size_t take) {
  std::vector<Key> rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    Key row;
    std::istringstream fields(line);
    for (std::string field; row.size() < take && std::getline(fields, field, '|');)
      row.push_back(field.erase(field.find_last_not_of(' ') + 1));
    rows.push_back(row);
  }
  return rows;
}

struct Form {
  bool served;
  int sessions;
};

std::string Name(const ::testing::TestParamInfo<Form> &info) {
  return std::string(info.param.served ? "Served" : "Embedded") + std::to_string(info.param.sessions);
}

// A copy of the suite's database for each test, and the system that reads
// it: embedded, or a server on a thread.
class LiveRead : public ::testing::TestWithParam<Form> {
protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    std::string error;
    SimGenerateReport report;
    ASSERT_TRUE(SimControlCreateDatabase(dir_->file("live.db"), "46C", &error)) << error;
    ASSERT_TRUE(SimGenerateBookingsInFile(dir_->file("live.db"), "800", 100000, &report, &error)) << error;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    fs::copy_file(dir_->file("live.db"), Database());
    if (GetParam().served) {
      TcpServerSettings settings;
      settings.file = Database();
      server_ = std::make_unique<ServerThread>(settings);
    }
  }
  void TearDown() override {
    SimControlSetCallHook(nullptr);
    server_.reset();
  }
  std::string Database() const { return here_.file("sim.db"); }
  std::string Connection() const { return server_ ? server_->Logon() : kLogon + " SIMDB=" + Database(); }

  // vortel-table's run in this process into a file; its exit code, the
  // file and the messages.
  int Dump(std::vector<std::string> words, std::string *rows, std::string *messages) {
    words.insert(words.begin(), {"vortel-table", "-c", Connection(), "-o", here_.file("out.txt")});
    if (GetParam().sessions > 1)
      words.insert(words.end(), {"--parallel", std::to_string(GetParam().sessions)});
    std::vector<char *> argv;
    for (std::string &word : words)
      argv.push_back(word.data());
    argv.push_back(nullptr);
    StreamCapture out, err;
    int code = TableDumpMain(static_cast<int>(words.size()), argv.data(), out.file(), err.file());
    *rows = ReadBytes(here_.file("out.txt"));
    *messages = err.text();
    return code;
  }

  // Runs change on every later call of RFC_READ_TABLE, at most most times;
  // what failed in it is in Failures().
  void ChangeOnReads(int most, std::function<void(SimDb &, int)> change) {
    SimControlSetCallHook([this, most, change](SimDb &db, const std::string &function) {
      if (function != "RFC_READ_TABLE")
        return;
      std::lock_guard<std::mutex> guard(lock_);
      if (changes_ >= most)
        return;
      change(db, changes_++);
      if (db.Failed())
        failures_ += db.FailureText() + "\n";
    });
  }
  void StopRun(std::vector<std::string> words, const std::string &file, int at);
  int Changes() {
    std::lock_guard<std::mutex> guard(lock_);
    return changes_;
  }
  std::string Failures() {
    std::lock_guard<std::mutex> guard(lock_);
    return failures_;
  }

  static TempDir *dir_;
  TempDir here_;
  std::unique_ptr<ServerThread> server_;
  std::mutex lock_;
  int changes_ = 0;
  std::string failures_;
};

TempDir *LiveRead::dir_ = nullptr;

// Every key once and in key order, every row that existed from before the
// read to after it among them.
void ExpectEveryKeyOnceInOrder(const std::vector<Key> &read, const std::vector<Key> &before,
                               const std::vector<Key> &after) {
  size_t twice = 0, outOfOrder = 0;
  for (size_t i = 1; i < read.size(); ++i) {
    twice += read[i] == read[i - 1];
    outOfOrder += read[i] < read[i - 1];
  }
  EXPECT_EQ(twice, 0u) << "keys written twice";
  EXPECT_EQ(outOfOrder, 0u) << "keys out of key order";
  std::set<Key> got(read.begin(), read.end()), later(after.begin(), after.end());
  size_t lost = 0;
  for (const Key &key : before)
    lost += later.count(key) && !got.count(key);
  EXPECT_EQ(lost, 0u) << "rows that existed throughout the read and are missing";
}

const char *kBookingKey = "CARRID, CONNID, FLDATE, BOOKID";
const char *kBookingFields =
    "CUSTOMID, CUSTTYPE, SMOKER, LUGGWEIGHT, WUNIT, INVOICE, CLASS, FORCURAM, FORCURKEY, LOCCURAM, "
    "LOCCURKEY, ORDER_DATE, COUNTER, AGENCYNUM, CANCELLED, RESERVED, PASSNAME, PASSFORM, PASSBIRTH";

std::vector<Key> BookingKeys(const std::string &path) {
  return Query(path, std::string("SELECT ") + kBookingKey + " FROM SBOOK WHERE MANDT = '800' ORDER BY " +
                         kBookingKey,
               4);
}

// Change k: a booking added as a copy of the first booking in key order
// under booking number 9000000k (before the read position once the first
// flight is read), and the last booking of those before the test deleted
// (after it); change k + 1 the other way round: the first deleted, one
// added after the last. So the rows before the read position grow and
// shrink by one in turn.
void BookAndCancel(SimDb &db, int k) {
  char id[16];
  std::snprintf(id, sizeof id, "9%07d", k);
  auto orderBy = [](const char *order) {
    return std::string(" ORDER BY CARRID") + order + ", CONNID" + order + ", FLDATE" + order + ", BOOKID" +
           order + " LIMIT 1";
  };
  const char *add = k % 2 == 0 ? "" : " DESC", *cancel = k % 2 == 0 ? " DESC" : "";
  std::string insert = std::string("INSERT INTO SBOOK SELECT MANDT, CARRID, CONNID, FLDATE, '") + id + "', " +
                       kBookingFields + " FROM SBOOK WHERE MANDT = '800'" + orderBy(add);
  std::string remove = "DELETE FROM SBOOK WHERE (MANDT, CARRID, CONNID, FLDATE, BOOKID) IN (SELECT MANDT, "
                       "CARRID, CONNID, FLDATE, BOOKID FROM SBOOK WHERE MANDT = '800' AND BOOKID < '9'" +
                       orderBy(cancel) + ")";
  db.Execute(insert.c_str(), nullptr) && db.Execute(remove.c_str(), nullptr);
}

TEST_P(LiveRead, BookingsCommittedAndDeletedDuringTheRead) {
  std::vector<Key> before = BookingKeys(Database());
  ASSERT_GE(before.size(), 100000u);
  ChangeOnReads(400, BookAndCancel);
  std::string rows, messages;
  int code = Dump({"-t", "SBOOK", "-f", "CARRID,CONNID,FLDATE,BOOKID,CUSTOMID"}, &rows, &messages);
  SimControlSetCallHook(nullptr);
  EXPECT_EQ(code, kTableDumpDone) << messages;
  EXPECT_EQ(messages, "");
  EXPECT_EQ(Failures(), "");
  EXPECT_GT(Changes(), 20) << "bookings changed on every block";
  std::vector<Key> read = Fields(rows, 4), after = BookingKeys(Database());
  EXPECT_GT(read.size(), 90000u);
  size_t added = 0;
  for (const Key &key : after)
    added += key[3] >= "9";
  EXPECT_EQ(added, static_cast<size_t>(Changes())) << "bookings added";
  EXPECT_EQ(after.size(), before.size()) << "as many deleted as added";
  ExpectEveryKeyOnceInOrder(read, before, after);
}

const char *kWideFields = "TITLE, NOTE1, AMOUNT, QUANTITY, COUNTER, NOTE2, VALID_FROM, VALID_TIME, RATIO, SMALL, "
                          "TINY, CODE, NOTE3, NUMBER";

// Deletes the first row left of the seed's, and adds row 100 + k as a copy
// of row 12 under another title.
void WideRowsComeAndGo(SimDb &db, int k) {
  std::string id = std::to_string(100 + k);
  std::string insert = "INSERT INTO ZWIDEDEMO SELECT MANDT, '000" + id + "', 'Added row " + id + "', " +
                       std::string(kWideFields).substr(7) + " FROM ZWIDEDEMO WHERE MANDT = '800' AND ID = '000012'";
  db.Execute("DELETE FROM ZWIDEDEMO WHERE MANDT = '800' AND ID IN (SELECT ID FROM ZWIDEDEMO WHERE MANDT = '800' "
             "AND ID < '000012' ORDER BY ID LIMIT 1)",
             nullptr) &&
      db.Execute(insert.c_str(), nullptr);
}

TEST_P(LiveRead, WideRowsAreNeverPutTogetherFromTwoRecords) {
  std::string unchanged, after, rows, messages;
  // Three rows of 613 bytes a block, each block read in two parts.
  std::vector<std::string> words = {"-t", "ZWIDEDEMO", "--budget", "1839"};
  ASSERT_EQ(Dump(words, &unchanged, &messages), kTableDumpDone) << messages;
  ChangeOnReads(6, WideRowsComeAndGo);
  int code = Dump(words, &rows, &messages);
  SimControlSetCallHook(nullptr);
  EXPECT_EQ(code, kTableDumpDone) << messages;
  EXPECT_EQ(Failures(), "");
  EXPECT_EQ(Changes(), 6);
  ASSERT_EQ(Dump(words, &after, &messages), kTableDumpDone) << messages;
  // Each line is a row as it was before the read or after it (an added
  // row, or one left as it was), never parts of two.
  std::set<std::string> records;
  for (const std::string *text : {&unchanged, &after}) {
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);)
      records.insert(line);
  }
  std::istringstream lines(rows);
  for (std::string line; std::getline(lines, line);)
    EXPECT_TRUE(records.count(line)) << "a row of two records: " << line;
  ExpectEveryKeyOnceInOrder(Fields(rows, 2), Fields(unchanged, 2), Fields(after, 2));
}

// A run of words that stops part-way: SBOOK is taken away (renamed) after
// call number `at` of RFC_READ_TABLE, and put back once the run ended with 2.
void LiveRead::StopRun(std::vector<std::string> words, const std::string &file, int at) {
  ChangeOnReads(at, [at](SimDb &db, int k) {
    if (k + 1 == at)
      db.Execute("ALTER TABLE SBOOK RENAME TO SBOOK_AWAY", nullptr);
  });
  std::string rows, messages;
  words.insert(words.end(), {"-o", file});
  EXPECT_EQ(Dump(words, &rows, &messages), kTableDumpPartial) << messages;
  SimControlSetCallHook(nullptr);
  Query(Database(), "ALTER TABLE SBOOK_AWAY RENAME TO SBOOK", 0);
}

const std::vector<std::string> kResumed = {"-t", "SBOOK", "--budget", "5000", "--format", "csv", "--header",
                                           "-n", "2500", "--where", "CUSTTYPE = 'P'"};

// Each option that differs from the stopped run's is refused, naming it,
// with the file as it was; the same options finish the file as a run that
// never stopped writes it, 2500 rows in all.
TEST_P(LiveRead, ResumeGoesOnOnlyWithTheOptionsTheFileWasWrittenWith) {
  std::string whole, messages;
  ASSERT_EQ(Dump(kResumed, &whole, &messages), kTableDumpDone) << messages;
  EXPECT_FALSE(fs::exists(here_.file("out.txt.vortel-resume"))) << "gone after a whole run";
  const std::string file = here_.file("stopped.csv");
  StopRun(kResumed, file, GetParam().sessions > 1 ? 60 : 6);
  const std::string stopped = ReadBytes(file);
  ASSERT_GT(stopped.size(), 1000u);
  ASSERT_LT(stopped.size(), whole.size());
  const std::string state = ReadBytes(file + ".vortel-resume");
  EXPECT_NE(state.find("\nwhere=CUSTTYPE = 'P'\n"), std::string::npos) << state;
  EXPECT_NE(state.find("\nlast-key=CARRID="), std::string::npos) << state;
  const struct {
    std::vector<std::string> change; // replaces the option of the same name, or is added
    const char *named;
    bool utf8 = false;
  } kCases[] = {
      {{"--where", ""}, "the condition (--where) was \"CUSTTYPE = 'P'\", now none"},
      {{"--where", "CUSTTYPE = 'B'"}, "the condition (--where) was \"CUSTTYPE = 'P'\", now \"CUSTTYPE = 'B'\""},
      {{"-n", "5000"}, "the row limit (-n) was \"2500\", now \"5000\""},
      {{"--format", "jsonl"}, "the format (--format) was \"csv\", now \"jsonl\""},
      {{"--header", ""}, "the header line (--header) was \"yes\", now \"no\""},
      {{"--line-end", "crlf"}, "the line end (--line-end) was \"lf\", now \"crlf\""},
      {{"-D", ";"}, "the delimiter (-D) was \",\", now \";\""},
      {{"-f", "CARRID,CONNID,FLDATE,BOOKID"}, "the fields (-f) was none, now \"CARRID,CONNID,FLDATE,BOOKID\""},
      {{}, "the locale's character set was \"ANSI_X3.4-1968\", now \"UTF-8\"", true},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.named);
    std::vector<std::string> words = kResumed;
    if (!c.change.empty()) {
      auto at = std::find(words.begin(), words.end(), c.change[0]);
      if (c.change[0] == "--header")
        words.erase(at);
      else if (at == words.end())
        words.insert(words.end(), c.change.begin(), c.change.end());
      else
        *(at + 1) = c.change[1];
    }
    words.insert(words.end(), {"--resume", "-o", file});
    std::optional<ScopedEnvironment> locale;
    if (c.utf8)
      locale.emplace("LC_ALL", "C.UTF-8");
    std::string rows, messages;
    EXPECT_EQ(Dump(words, &rows, &messages), kTableDumpNothing);
    EXPECT_NE(messages.find("--resume refused: " + file + " was written with other options: " + c.named),
              std::string::npos)
        << messages;
    EXPECT_TRUE(ReadBytes(file) == stopped) << "the file is left as it was";
  }
  std::vector<std::string> words = kResumed;
  words.insert(words.end(), {"--resume", "-o", file});
  std::string rows;
  EXPECT_EQ(Dump(words, &rows, &messages), kTableDumpDone) << messages;
  EXPECT_TRUE(ReadBytes(file) == whole) << "-n counts the rows of the whole file";
  EXPECT_EQ(std::count(whole.begin(), whole.end(), '\n'), 2501);
  EXPECT_FALSE(fs::exists(file + ".vortel-resume"));
}

// Without its resume state a file goes on only where nothing is in doubt:
// not with --where, nor with a header line it does not have or one it has
// that is not asked for, nor with -n below its rows; -n counts the whole
// file.
TEST_P(LiveRead, ResumeOfAFileWithoutItsState) {
  std::vector<std::string> words = {"-t", "SBOOK", "-f", "CARRID,CONNID,FLDATE,BOOKID", "-n", "1000"};
  std::string thousand, messages;
  ASSERT_EQ(Dump(words, &thousand, &messages), kTableDumpDone) << messages;
  const std::string file = here_.file("thousand.txt");
  const struct {
    std::vector<std::string> more;
    const char *refused; // null: it goes on
  } kCases[] = {
      {{"--where", "CUSTTYPE = 'B'"}, "whether its rows were chosen by the same --where cannot be told"},
      {{"--header"}, "begins with no header line, and --header is given"},
      {{"-n", "999"}, "holds 1000 rows, more than -n 999"},
      {{"-n", "2000"}, nullptr},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.more[0]);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << thousand;
    std::vector<std::string> resumed = {"-t", "SBOOK", "-f", "CARRID,CONNID,FLDATE,BOOKID", "--resume", "-o", file};
    resumed.insert(resumed.end(), c.more.begin(), c.more.end());
    std::string rows;
    int code = Dump(resumed, &rows, &messages);
    if (c.refused) {
      EXPECT_EQ(code, kTableDumpNothing);
      EXPECT_NE(messages.find(c.refused), std::string::npos) << messages;
      EXPECT_TRUE(ReadBytes(file) == thousand);
      continue;
    }
    EXPECT_EQ(code, kTableDumpDone) << messages;
    std::string twoThousand;
    words[5] = "2000";
    ASSERT_EQ(Dump(words, &twoThousand, &messages), kTableDumpDone) << messages;
    EXPECT_TRUE(ReadBytes(file) == twoThousand) << "2000 rows in all";
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, LiveRead,
                         ::testing::Values(Form{false, 1}, Form{false, 4}, Form{true, 1}, Form{true, 4}), Name);

} // namespace
