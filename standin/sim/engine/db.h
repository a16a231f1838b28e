// SimDb: a small RAII wrapper over SQLite for the simulated system.
//
// Every statement is prepared from a fixed text and takes its values as
// bound parameters: no outside text is ever pasted into SQL.
//
// A failure of the database itself (busy, damaged, out of disk, I/O) while
// preparing, stepping or executing is remembered on the connection until
// ClearFailure: a loop that stops at the first non-row cannot tell the end
// of its rows from a damaged page, so whoever answers for the work (a call,
// a logon, an open) asks Failed() once at its end. A constraint violation is
// an outcome of the statement, not a failure of the database.
//
// A file that another process holds locked is waited for at most
// kSimDbBusyWaitMs; after that the work fails as busy.
//
// Owns: the database connection (SimDb) and each prepared statement
// (SimStatement), released by their destructors.
#ifndef VORTEL_SIM_ENGINE_DB_H
#define VORTEL_SIM_ENGINE_DB_H

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

// One value as SQLite holds it in a column or a parameter.
struct SimSqlValue {
  enum Kind { kNull, kInteger, kReal, kText, kBlob };
  Kind kind = kNull;
  int64_t integer = 0;
  double real = 0;
  std::string bytes; // text or blob

  static SimSqlValue Integer(int64_t v) {
    SimSqlValue s;
    s.kind = kInteger;
    s.integer = v;
    return s;
  }
  static SimSqlValue Real(double v) {
    SimSqlValue s;
    s.kind = kReal;
    s.real = v;
    return s;
  }
  static SimSqlValue Text(std::string v, Kind kind = kText) {
    SimSqlValue s;
    s.kind = kind;
    s.bytes = std::move(v);
    return s;
  }
  bool operator==(const SimSqlValue &o) const {
    return kind == o.kind && integer == o.integer && real == o.real && bytes == o.bytes;
  }
};

// A column of the current row as SQLite holds it, without a copy: bytes
// lie inside the statement and stay valid until it steps or is reset.
struct SimSqlCell {
  SimSqlValue::Kind kind = SimSqlValue::kNull;
  int64_t integer = 0;
  double real = 0;
  std::string_view bytes; // text or blob
};

// How long a connection waits for a lock held by another process.
constexpr int kSimDbBusyWaitMs = 5000;

constexpr const char *kSimDbBusyMessage =
    "The simulated system's database is busy (locked by another process); try again";

// What is at a path, looked at without opening it (opening a FIFO blocks).
enum class SimDbFileKind { kMissing, kRegular, kDanglingLink, kOther };
SimDbFileKind SimDbFileKindOf(const std::string &path);

class SimDb {
public:
  SimDb() = default;
  ~SimDb();
  SimDb(const SimDb &) = delete;
  SimDb &operator=(const SimDb &) = delete;

  // Opens path (":memory:" for a private in-memory database); create says
  // whether a missing file may be created. Refuses at once a path that is
  // not a regular file (a FIFO or device would block or never hold a
  // database) and a symbolic link to a missing file (its target would be
  // created somewhere else). false with *error set.
  bool Open(const std::string &path, bool create, std::string *error);
  // Opens the in-memory database called name ("/" and a name unique in the
  // process), created empty by its first connection and shared by every
  // connection to it in this process until the last one closes (SQLite's
  // memdb). Its rollback journal is kept in memory, and a writer waits
  // for readers and readers for a writer's transaction. false with *error
  // set.
  bool OpenMemory(const std::string &name, std::string *error);
  // Runs statements without parameters (schema, transactions); false with
  // *error set (when error is not null).
  bool Execute(const char *sql, std::string *error);
  // Runs body inside BEGIN IMMEDIATE ... COMMIT: the write lock is taken
  // before body reads anything, so what it checks still holds when it
  // writes. body returning false (or a failed COMMIT) rolls back. false
  // with *error set when the transaction itself fails.
  bool Immediate(const std::function<bool()> &body, std::string *error);
  sqlite3 *Handle() const { return db_; }

  // A failure of the database since the last ClearFailure.
  bool Failed() const { return failure_ != 0; }
  bool Busy() const;
  // The failure as a sentence for a user: kSimDbBusyMessage when busy.
  std::string FailureText() const;
  // A number that changes whenever the database's contents may have
  // changed, the same for every connection of the process: each call
  // compares what this connection sees (the commits of other connections
  // and processes, SQLite's data_version, and its own writes) with what it
  // saw at its last call, and a difference moves the process's number on.
  // Any change after a number was read is seen by the connection that
  // looks next, so the number it finds differs.
  int64_t ContentGeneration();
  // The primary SQLite result code of the failure (0 when none).
  int FailureCode() const { return failure_ & 0xff; }
  void ClearFailure();
  // Remembers result code rc when it is a failure of the database.
  void NoteResult(int rc);

private:
  friend class SimStatement;
  // Statements kept for reuse once their SimStatement ends, found again by
  // their SQL text, so that a statement run once per call (RFC_READ_TABLE's
  // select, the interface and dictionary look-ups) is not compiled again
  // every time. A statement in use is not kept; the store is fixed in size
  // and never allocates.
  static constexpr size_t kKeptStatements = 32;
  sqlite3_stmt *takeKept(const char *sql);
  bool openWith(const std::string &name, int flags, std::string *error);
  void keep(sqlite3_stmt *stmt);

  sqlite3 *db_ = nullptr;
  int failure_ = 0;
  std::string failureText_;
  std::array<sqlite3_stmt *, kKeptStatements> kept_{};
  size_t nextDropped_ = 0; // the slot a full store gives up next
  // data_version and the change count at the last ContentGeneration.
  std::pair<int64_t, int64_t> seen_{INT64_MIN, INT64_MIN};
};

class SimStatement {
public:
  SimStatement(SimDb &db, const char *sql);
  ~SimStatement();
  SimStatement(const SimStatement &) = delete;
  SimStatement &operator=(const SimStatement &) = delete;

  bool Ok() const { return stmt_ != nullptr; }
  // Binds parameter index (from 1).
  SimStatement &Bind(int index, std::string_view text);
  SimStatement &Bind(int index, int64_t value);
  SimStatement &Bind(int index, const SimSqlValue &value);
  // Steps once: true while a row is there; false at the end of the rows or
  // on a failure, which the database remembers (SimDb::Failed).
  bool Row();
  // Runs a statement that returns no rows; false on failure.
  bool Run();
  std::string Text(int column) const;
  int64_t Int(int column) const;
  // A column of the current row with its storage class.
  SimSqlValue Value(int column) const;
  // The same without copying its bytes (for reading many rows fast).
  SimSqlCell Cell(int column) const;
  void Reset();
  // The steps of SQLite's virtual machine since the last call: how much of
  // the table a query went through, whatever it returned.
  uint64_t TakeSteps();

private:
  SimDb &db_;
  sqlite3_stmt *stmt_ = nullptr;
};

#endif
