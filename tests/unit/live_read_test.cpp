// vortel-table reading tables that other sessions change while it reads,
// embedded and over TCP (a server on a thread of this process, so that the
// simulated system's call hook reaches it), with one session and with four:
// after each call of RFC_READ_TABLE the hook commits bookings before and
// after the read position and deletes others. Every key comes once and in
// key order, and every row that existed throughout the read is there. Rows
// wider than a line, read in parts, are never put together from two
// records while rows come and go between the parts' calls.
#include "sim/engine/control.h"
#include "sim/engine/db.h"
#include "sim/flight/generate.h"
#include "tests/support/server_thread.h"
#include "tests/support/stream_capture.h"
#include "tests/support/vortel_process.h"
#include "tools/table_dump.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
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

INSTANTIATE_TEST_SUITE_P(Forms, LiveRead,
                         ::testing::Values(Form{false, 1}, Form{false, 4}, Form{true, 1}, Form{true, 4}), Name);

} // namespace
