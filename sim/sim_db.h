// SimDb: a small RAII wrapper over SQLite for the simulated system.
//
// Every statement is prepared from a fixed text and takes its values as
// bound parameters: no outside text is ever pasted into SQL.
//
// Owns: the database connection (SimDb) and each prepared statement
// (SimStatement), released by their destructors.
#ifndef VORTEL_SIM_SIM_DB_H
#define VORTEL_SIM_SIM_DB_H

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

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
  // Steps once: true while a row is there.
  bool Row();
  // Runs a statement that returns no rows; false on failure.
  bool Run();
  std::string Text(int column) const;
  int64_t Int(int column) const;
  void Reset();

private:
  sqlite3_stmt *stmt_ = nullptr;
};

#endif
