// SimDb: SQLite connection and statements.
#include "sim/engine/db.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A database file holds password hashes: a new one is made readable and
// writable by its owner alone, before SQLite opens it (SQLite gives its
// journal files the same mode). A file that exists keeps its mode.
void createPrivate(const std::string &path) {
  // O_EXCL leaves an existing file and its mode untouched, and O_NOFOLLOW refuses a symbolic link
  // as the last component. Any failure is ignored, and SQLite's own open then decides. The process
  // umask still applies to 0600.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0)
    ::close(fd);
}

// Results that end a statement normally, or that tell about the statement
// rather than the database (a duplicate key is the caller's to handle).
bool normalResult(int rc) {
  // Masks the extended result codes that openWith turns on, leaving the primary code. For example,
  // SQLITE_CONSTRAINT_PRIMARYKEY counts as SQLITE_CONSTRAINT.
  int primary = rc & 0xff;
  return primary == SQLITE_OK || primary == SQLITE_ROW || primary == SQLITE_DONE ||
         primary == SQLITE_CONSTRAINT;
}

} // namespace

SimDbFileKind SimDbFileKindOf(const std::string &path) {
  struct stat target;
  // stat follows links, so a link to a regular file counts as regular.
  if (::stat(path.c_str(), &target) == 0)
    return S_ISREG(target.st_mode) ? SimDbFileKind::kRegular : SimDbFileKind::kOther;
  struct stat link;
  // stat failed; lstat tells a dangling link apart from a path that is simply absent. A path that
  // stat cannot reach for another reason but that lstat sees as a non-link counts as kOther.
  if (::lstat(path.c_str(), &link) == 0)
    return S_ISLNK(link.st_mode) ? SimDbFileKind::kDanglingLink : SimDbFileKind::kOther;
  return SimDbFileKind::kMissing;
}

SimDb::~SimDb() {
  // Kept statements are finalized before the close, so the connection does not linger with open
  // statements.
  for (sqlite3_stmt *stmt : kept_)
    sqlite3_finalize(stmt);
  if (db_ != nullptr)
    sqlite3_close_v2(db_);
}

sqlite3_stmt *SimDb::takeKept(const char *sql) {
  for (sqlite3_stmt *&slot : kept_)
    if (slot != nullptr && std::strcmp(sqlite3_sql(slot), sql) == 0)
      return std::exchange(slot, nullptr);
  return nullptr;
}

void SimDb::keep(sqlite3_stmt *stmt) {
  // Resets the statement and clears its bindings, so the next SimStatement with this text starts
  // with no leftover row or values.
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  for (sqlite3_stmt *&slot : kept_)
    if (slot == nullptr) {
      slot = stmt;
      return;
    }
  // With all slots full, the victim rotates: slot 0, then 1, and so on up to 31, then 0 again. The
  // evicted statement is finalized.
  sqlite3_stmt *&dropped = kept_[nextDropped_];
  nextDropped_ = (nextDropped_ + 1) % kept_.size();
  sqlite3_finalize(std::exchange(dropped, stmt));
}

bool SimDb::Open(const std::string &path, bool create, std::string *error) {
  // ":memory:" is not a file path, so the file checks and createPrivate are skipped for it.
  if (path != ":memory:") {
    switch (SimDbFileKindOf(path)) {
    case SimDbFileKind::kOther:
      *error = "the file is not a regular file";
      return false;
    case SimDbFileKind::kDanglingLink:
      *error = "the file is a symbolic link to a missing file";
      return false;
    default:
      break;
    }
  }
  if (create && path != ":memory:")
    createPrivate(path);
  // With NOMUTEX, SQLite does not serialize use of this connection, so it must not be used from
  // two threads at once.
  int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
  return openWith(path, flags, error);
}

bool SimDb::OpenMemory(const std::string &name, std::string *error) {
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
  // The journal of memdb would otherwise be a file of the same name.
  return openWith("file:" + name + "?vfs=memdb", flags, error) &&
         Execute("PRAGMA journal_mode=MEMORY", error);
}

bool SimDb::openWith(const std::string &name, int flags, std::string *error) {
  // SQLite may hand back a connection even when the open fails; that connection is closed here. A
  // null db_ means it could not allocate one at all.
  if (sqlite3_open_v2(name.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    *error = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close_v2(db_);
    db_ = nullptr;
    return false;
  }
  sqlite3_busy_timeout(db_, kSimDbBusyWaitMs);
  // Extended codes give NoteResult and Busy the detailed result codes; both mask them down to the
  // primary code.
  sqlite3_extended_result_codes(db_, 1);
  return true;
}

bool SimDb::Execute(const char *sql, std::string *error) {
  char *message = nullptr;
  int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
  NoteResult(rc);
  if (rc != SQLITE_OK) {
    if (error != nullptr)
      *error = message != nullptr ? message : "SQL failure";
    sqlite3_free(message);
    return false;
  }
  return true;
}

bool SimDb::Immediate(const std::function<bool()> &body, std::string *error) {
  // A failed BEGIN, for example one blocked by another process's lock, reports through
  // FailureText, so a busy database gives kSimDbBusyMessage.
  if (!Execute("BEGIN IMMEDIATE", error)) {
    if (error != nullptr)
      *error = FailureText();
    return false;
  }
  // A row loop that met a failure ended early: its work is not whole. A
  // body that throws (memory ran out) leaves nothing half done either: the
  // transaction is rolled back before the exception goes on.
  bool done;
  try {
    done = body();
  } catch (...) {
    if (!sqlite3_get_autocommit(db_))
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  // Commits only when body succeeded and no failure is remembered. That includes a failure noted
  // before Immediate was called, since nothing here clears it.
  if (done && !Failed() && Execute("COMMIT", error))
    return true;
  if (Failed() && error != nullptr)
    *error = FailureText();
  // A failed statement may have ended the transaction already.
  if (!sqlite3_get_autocommit(db_))
    Execute("ROLLBACK", nullptr);
  return false;
}

namespace {

// SimDb::ContentGeneration's number, moved on by every connection of the
// process that sees a change.
std::atomic<int64_t> contentGeneration{0};

} // namespace

int64_t SimDb::ContentGeneration() {
  int64_t version = -1;
  {
    // The statement is scoped so that it goes back to the kept store before the change count is
    // read.
    SimStatement statement(*this, "PRAGMA data_version");
    if (statement.Row())
      version = statement.Int(0);
  }
  std::pair<int64_t, int64_t> now{version, static_cast<int64_t>(sqlite3_total_changes64(db_))};
  if (now == seen_)
    return contentGeneration.load();
  seen_ = now;
  return ++contentGeneration;
}

bool SimDb::Busy() const {
  int primary = failure_ & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

std::string SimDb::FailureText() const {
  if (Busy())
    return kSimDbBusyMessage;
  return "The simulated system's database failed: " + failureText_;
}

void SimDb::ClearFailure() {
  failure_ = 0;
  failureText_.clear();
}

void SimDb::NoteResult(int rc) {
  // Keeps the first failure only, so a later error caused by it does not replace the cause.
  if (normalResult(rc) || failure_ != 0)
    return; // the first failure is the one that explains the rest
  failure_ = rc;
  failureText_ = sqlite3_errmsg(db_);
}

SimStatement::SimStatement(SimDb &db, const char *sql) : db_(db) {
  // Reuses a kept statement with the same text before compiling a new one.
  stmt_ = db.takeKept(sql);
  if (stmt_ != nullptr)
    return;
  int rc = sqlite3_prepare_v3(db.Handle(), sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
  db_.NoteResult(rc);
  // A failed prepare leaves stmt_ null. Every later method then does nothing and Row returns
  // false, while the failure stays on the SimDb.
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }
}

SimStatement::~SimStatement() {
  // Hands the statement back to the SimDb for reuse instead of finalizing it, so the SimDb must
  // outlive every SimStatement made on it.
  if (stmt_ != nullptr)
    db_.keep(stmt_);
}

SimStatement &SimStatement::Bind(int index, std::string_view text) {
  if (stmt_ != nullptr)
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  return *this;
}

SimStatement &SimStatement::Bind(int index, int64_t value) {
  if (stmt_ != nullptr)
    sqlite3_bind_int64(stmt_, index, value);
  return *this;
}

SimStatement &SimStatement::Bind(int index, const SimSqlValue &value) {
  if (stmt_ == nullptr)
    return *this;
  const int size = static_cast<int>(value.bytes.size());
  switch (value.kind) {
  case SimSqlValue::kInteger:
    sqlite3_bind_int64(stmt_, index, value.integer);
    break;
  case SimSqlValue::kReal:
    sqlite3_bind_double(stmt_, index, value.real);
    break;
  case SimSqlValue::kText:
    sqlite3_bind_text(stmt_, index, value.bytes.data(), size, SQLITE_TRANSIENT);
    break;
  case SimSqlValue::kBlob:
    sqlite3_bind_blob(stmt_, index, value.bytes.data(), size, SQLITE_TRANSIENT);
    break;
  // kNull and any other kind bind SQL NULL.
  default:
    sqlite3_bind_null(stmt_, index);
    break;
  }
  return *this;
}

bool SimStatement::Row() {
  if (stmt_ == nullptr)
    return false;
  int rc = sqlite3_step(stmt_);
  db_.NoteResult(rc);
  // Both the end of the rows and a failure return false; only SimDb::Failed tells them apart.
  return rc == SQLITE_ROW;
}

bool SimStatement::Run() {
  if (stmt_ == nullptr)
    return false;
  int rc = sqlite3_step(stmt_);
  db_.NoteResult(rc);
  // A statement that yields a row also counts as success, but Run steps it only once.
  return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

std::string SimStatement::Text(int column) const {
  // The text pointer is fetched before the byte count, which gives the length of that same text. A
  // NULL column gives "".
  const unsigned char *text = sqlite3_column_text(stmt_, column);
  if (text == nullptr)
    return std::string();
  return std::string(reinterpret_cast<const char *>(text),
                     static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}

int64_t SimStatement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }

SimSqlValue SimStatement::Value(int column) const {
  SimSqlCell cell = Cell(column);
  switch (cell.kind) {
  case SimSqlValue::kInteger:
    return SimSqlValue::Integer(cell.integer);
  case SimSqlValue::kReal:
    return SimSqlValue::Real(cell.real);
  case SimSqlValue::kText:
  case SimSqlValue::kBlob:
    // Copies the bytes into owned storage and keeps kBlob apart from kText.
    return SimSqlValue::Text(std::string(cell.bytes), cell.kind);
  default:
    return SimSqlValue();
  }
}

SimSqlCell SimStatement::Cell(int column) const {
  SimSqlCell cell;
  // Also called after the text or blob pointer is fetched. A null pointer, as for NULL, gives an
  // empty view.
  auto bytes = [&](const void *data) {
    int size = sqlite3_column_bytes(stmt_, column);
    return data != nullptr ? std::string_view(static_cast<const char *>(data), static_cast<size_t>(size))
                           : std::string_view();
  };
  switch (sqlite3_column_type(stmt_, column)) {
  case SQLITE_INTEGER:
    cell.kind = SimSqlValue::kInteger;
    cell.integer = sqlite3_column_int64(stmt_, column);
    break;
  case SQLITE_FLOAT:
    cell.kind = SimSqlValue::kReal;
    cell.real = sqlite3_column_double(stmt_, column);
    break;
  case SQLITE_TEXT:
    cell.kind = SimSqlValue::kText;
    cell.bytes = bytes(sqlite3_column_text(stmt_, column));
    break;
  case SQLITE_BLOB:
    cell.kind = SimSqlValue::kBlob;
    cell.bytes = bytes(sqlite3_column_blob(stmt_, column));
    break;
  default:
    break;
  }
  return cell;
}

void SimStatement::Reset() {
  if (stmt_ != nullptr) {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
}

uint64_t SimStatement::TakeSteps() {
  return stmt_ != nullptr
             ? static_cast<uint64_t>(sqlite3_stmt_status(stmt_, SQLITE_STMTSTATUS_VM_STEP, 1))
             : 0;
}
