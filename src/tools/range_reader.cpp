/*
 * Reads one key range of a table over a session of its own. LogOn opens the session from the
 * setup's connection text, Describe builds the DataTable for the chosen fields, Start opens
 * KeyPages under the condition, and Next hands out rows; they are meant to be called in that
 * order, each failure leaving a sentence in problem_. When a block fails with a remote error and
 * retries are left, retry waits, reopen drops the pages, table and session and builds them again
 * from the last position, and Next loops to try the block again.
 */
#include "tools/range_reader.h"

#include "core/allocator.h"
#include "core/error.h"
#include "core/string.h"
#include "function/call.h"
#include "tools/table_dump_options.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string_view>
#include <thread>

namespace {

// The longest wait between two tries.
constexpr uint32_t kMostWaitMs = 60000;

} // namespace

std::string RangeReaderRemoteText(const Session *session) {
  // The message has the form "KEY\ntext"; its line ends become blanks so that it fits on one line
  // of the error stream.
  std::string text(session->message);
  for (char &c : text)
    if (c == '\n' || c == '\r')
      c = ' ';
  return text.empty() ? std::string("no reason given") : text;
}

std::string RangeReaderRemoteReason(const Session *session, const std::string &table) {
  struct Known {
    const char *key;
    const char *what;
  };
  static constexpr Known kKnown[] = {
      {"TABLE_NOT_AVAILABLE", "unknown table"},
      {"TABLE_WITHOUT_DATA", "a structure without rows"},
      {"FIELD_NOT_VALID", "unknown field"},
      {"OPTION_NOT_VALID", "invalid condition"},
      {"NOT_AUTHORIZED", "not authorised"},
      {"DATA_BUFFER_EXCEEDED", "rows too wide for RFC_READ_TABLE"},
  };
  // When the name cannot be upper-cased, it is shown as given.
  std::string tableName = TableDumpUpper(table).value_or(table);
  std::string_view message(session->message);
  // The exception key is the part before the first line end; with no line end, find gives npos and
  // the whole message is the key. A key not in kKnown falls through to the general sentence.
  std::string_view key = message.substr(0, message.find('\n'));
  for (const Known &known : kKnown)
    if (key == known.key)
      return std::string(known.what) + " (table " + tableName + "): " + RangeReaderRemoteText(session);
  return "RFC_READ_TABLE failed (table " + tableName + "): " + RangeReaderRemoteText(session);
}

RangeReader::~RangeReader() {
  // The pages go first, then the DataTable, then the session: each uses the one after it.
  pages_.reset(); // its tables use the session
  if (table_)
    DataTableDestroy(table_);
  if (session_)
    SessionDestroy(session_);
}

bool RangeReader::fail(const std::string &problem) {
  failed_ = true;
  problem_ = problem;
  return false;
}

bool RangeReader::LogOn() {
  if (session_)
    return true;
  session_ = SessionCreate("vortel-table");
  if (!session_)
    return fail("no memory");
  const std::string &text = *setup_.connection;
  // A writable, terminated copy, so that it can be wiped once SessionOpen is done with it; the
  // setup's own string is left as it is.
  std::vector<char> connection(text.begin(), text.end());
  connection.push_back('\0');
  int failed = SessionOpen(session_, connection.data());
  StringWipe(connection.data(), connection.size()); // it may hold a password
  if (failed)
    return fail("logon failed: " + RangeReaderRemoteText(session_));
  return true;
}

bool RangeReader::Describe() {
  std::vector<const char *> names;
  for (const std::string &field : setup_.fields)
    names.push_back(field.c_str());
  names.push_back(nullptr);
  // Cleared so that any message found after a failed DataTableCreate comes from this call; a
  // message then wins over the error code.
  session_->message[0] = '\0';
  table_ = DataTableCreate(session_, setup_.table.c_str(), setup_.fields.empty() ? nullptr : names.data(),
                           setup_.budget);
  if (table_)
    return true;
  ErrorCode code = ErrorGetLast();
  if (session_->message[0] != '\0')
    return fail(RangeReaderRemoteReason(session_, setup_.table));
  char text[96];
  std::snprintf(text, sizeof text, "the table cannot be read (error %08X)", static_cast<unsigned>(code));
  if (code == kErrorDataTableArgument && setup_.table.size() > 30)
    return fail("the table name " + setup_.table + " is longer than 30 characters");
  if (code == kErrorDataTableArgument && !setup_.fields.empty())
    return fail(std::string("a field name of -f is longer than 30 characters, or ") + text);
  return fail(text);
}

bool RangeReader::Start(const std::string &condition) {
  condition_ = condition;
  // The old pages are dropped before new ones are built over the same table.
  pages_.reset();
  return openPages(KeyPagesPosition());
}

// The KeyPages over the DataTable, reading under condition_ from position.
bool RangeReader::openPages(const KeyPagesPosition &position) {
  pages_ = std::make_unique<KeyPages>(table_, setup_.key);
  session_->message[0] = '\0';
  if (!pages_->Open())
    return failRead();
  if (pages_->Start(condition_, position))
    return true;
  return fail(ErrorGetLast() == kErrorDataTableNotFound ? "RFC_READ_TABLE has no OPTIONS table for the condition"
                                                        : "the condition cannot be stored in OPTIONS");
}

// Says what went wrong in a read, from the last error and the session's message.
bool RangeReader::failRead() {
  ErrorCode code = ErrorGetLast();
  // A remote error, or any message left by R/3, is put into words from the exception key.
  if (code == kErrorDataTableRemote || session_->message[0] != '\0')
    return fail(RangeReaderRemoteReason(session_, setup_.table));
  char text[64];
  std::snprintf(text, sizeof text, "reading failed (error %08X)", static_cast<unsigned>(code));
  return fail(text);
}

char *RangeReader::Next() {
  if (failed_)
    return nullptr;
  // Set on the first call only, so the retries and the growing wait are one budget for the whole
  // read, not a fresh one after each recovery.
  if (!retriesSet_) {
    retriesSet_ = true;
    retriesLeft_ = setup_.retries;
    waitMs_ = setup_.retryWaitMs;
  }
  while (true) {
    // Error and message are cleared so that a null row with error code 0 means the range's true
    // end.
    ErrorSet(0);
    session_->message[0] = '\0';
    char *row = pages_->Next();
    if (row) {
      if (pages_->Paged() && pages_->RowNumbered() && !toldRowNumbers_) {
        toldRowNumbers_ = true;
        std::fprintf(setup_.err,
                     "vortel-table: a key of table %s cannot be named in a condition: the rows after it are "
                     "read by row number, which is exact only on a table that does not change\n",
                     table_->tableName);
      }
      return row;
    }
    ErrorCode code = ErrorGetLast();
    if (code == 0)
      return nullptr;
    bool changing = std::strncmp(session_->message, "ROWS_CHANGING\n", 14) == 0;
    // ROWS_CHANGING, other error kinds, no retries left, or a nonzero FunctionCheckConnection make
    // the failure final.
    if (code != kErrorDataTableRemote || changing || retriesLeft_ == 0 || FunctionCheckConnection(session_)) {
      failRead();
      return nullptr;
    }
    // Put into words now, because retry replaces the session and its message.
    std::string problem = RangeReaderRemoteReason(session_, setup_.table);
    if (!retry(RangeReaderRemoteText(session_))) {
      fail(problem + "; gave up after " + std::to_string(setup_.retries) + " retries");
      return nullptr;
    }
  }
}

// Waits, logs on again and goes on; tries while retries are left.
bool RangeReader::retry(std::string why) {
  while (retriesLeft_ > 0) {
    // With retries 3, the tries are numbered 1, 2 and 3 of 3.
    uint32_t attempt = setup_.retries - retriesLeft_ + 1;
    --retriesLeft_;
    std::fprintf(setup_.err, "vortel-table: connection lost (%s); retry %u of %u in %u ms\n",
                 why.c_str(), attempt, setup_.retries, waitMs_);
    std::fflush(setup_.err);
    std::this_thread::sleep_for(std::chrono::milliseconds(waitMs_));
    // From 1000 ms: 1000, 2000, 4000 and so on up to 32000, then held at 60000.
    waitMs_ = std::min(kMostWaitMs, waitMs_ * 2);
    if (reopen())
      return true;
    // The next retry line gives why the reopen failed.
    why = problem_;
  }
  return false;
}

// A new session, DataTable and KeyPages; the rows go on after the last one
// handed out: after its key, or else at its row number.
bool RangeReader::reopen() {
  if (pages_)
    resumeAt_ = pages_->Position(); // a failed reopen keeps the one before
  pages_.reset();
  DataTableDestroy(table_);
  table_ = nullptr;
  SessionDestroy(session_);
  session_ = nullptr;
  // Cleared before the calls so that a fail() inside them marks only this try, and cleared again
  // after, so the reader is not left failed while retries remain; problem_ still holds the reason.
  failed_ = false;
  bool opened = LogOn() && Describe() && openPages(resumeAt_);
  failed_ = false;
  if (!opened)
    pages_.reset();
  return opened;
}
