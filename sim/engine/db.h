// SimDb: a small RAII wrapper over SQLite for the simulated system.
//
// Every statement is prepared from a fixed text and takes its values as
// bound parameters: no outside text is ever pasted into SQL.
//
// Owns: the database connection (SimDb) and each prepared statement
// (SimStatement), released by their destructors.
#ifndef VORTEL_SIM_ENGINE_DB_H
#define VORTEL_SIM_ENGINE_DB_H

#include <cstdint>
#include <string>
#include <string_view>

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

class SimDb {
public:
  SimDb() = default;
  ~SimDb();
  SimDb(const SimDb &) = delete;
  SimDb &operator=(const SimDb &) = delete;

  // Opens path (":memory:" for a private in-memory database); create says
  // whether a missing file may be created. false with *error set.
  bool Open(const std::string &path, bool create, std::string *error);
  // Runs statements without parameters (schema, transactions); false with
  // *error set.
  bool Execute(const char *sql, std::string *error);
  sqlite3 *Handle() const { return db_; }

private:
  sqlite3 *db_ = nullptr;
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
  // Steps once: true while a row is there.
  bool Row();
  // Runs a statement that returns no rows; false on failure.
  bool Run();
  std::string Text(int column) const;
  int64_t Int(int column) const;
  // A column of the current row with its storage class.
  SimSqlValue Value(int column) const;
  void Reset();

private:
  sqlite3_stmt *stmt_ = nullptr;
};

#endif
