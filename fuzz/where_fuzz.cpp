// The WHERE condition of RFC_READ_TABLE and the SQL it produces. The input is
// the OPTIONS lines, separated by line feeds. A condition the parser takes
// gives SQL that SQLite prepares against a table of the same fields, with
// exactly one bound value per '?' and no literal of the text in it; running
// it does no harm.
#include "fuzz/fuzz_input.h"
#include "sim/read_table/where.h"
#include "tests/support/where_fields.h"

#include <algorithm>

namespace {

// An in-memory database with one empty table T of the fields' columns.
SimDb &database(const std::vector<SimAppField> &fields) {
  static SimDb db;
  std::string error;
  FuzzCheck(db.Open(":memory:", true, &error), "the database opens");
  std::string create = "CREATE TABLE T (";
  for (const SimAppField &field : fields)
    create += SimAppQuote(field.name) + (&field == &fields.back() ? ")" : ", ");
  FuzzCheck(db.Execute(create.c_str(), &error), "the table is created");
  return db;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::vector<SimAppField> kFields = WhereFields();
  static SimDb &db = database(kFields);
  std::vector<std::string> lines{""};
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n')
      lines.emplace_back();
    else
      lines.back().push_back(static_cast<char>(data[i]));
  }
  SimWhere where;
  std::string error;
  if (!SimWhereParse(lines, kFields, &where, &error)) {
    FuzzCheck(where.sql.empty() && where.values.empty() && !error.empty(), "a refusal says why and gives nothing");
    return 0;
  }
  size_t marks = static_cast<size_t>(std::count(where.sql.begin(), where.sql.end(), '?'));
  FuzzCheck(marks == where.values.size(), "one value per '?'");
  FuzzCheck(where.sql.find('\'') == std::string::npos, "no literal in the SQL");
  FuzzCheck(static_cast<size_t>(std::count(where.filter.begin(), where.filter.end(), '?')) == marks &&
                where.filter.find('\'') == std::string::npos,
            "the filter spelling binds the same values");
  FuzzCheck(where.values.size() <= static_cast<size_t>(kSimWhereMaxValues), "the values stay within the bound");
  std::string query = "SELECT COUNT(*) FROM T" + (where.sql.empty() ? "" : " WHERE " + where.sql);
  SimStatement statement(db, query.c_str());
  FuzzCheck(statement.Ok(), "SQLite prepares the SQL");
  for (size_t i = 0; i < where.values.size(); ++i)
    statement.Bind(static_cast<int>(i + 1), where.values[i]);
  FuzzCheck(statement.Row(), "the query runs");
  FuzzCheck(!db.Failed(), "SQLite binds and runs every value");
  return 0;
}
