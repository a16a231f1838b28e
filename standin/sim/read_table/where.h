// SimWhere: the WHERE condition of RFC_READ_TABLE, in R/3's syntax, turned
// into an SQL condition whose every value is a bound parameter.
//
// The OPTIONS lines are read without their trailing blanks and joined with
// one blank; a literal must end on the line where it starts. The syntax:
//   condition  := term { OR term }
//   term       := factor { AND factor }
//   factor     := NOT factor | ( condition ) | predicate
//   predicate  := field operator value
//               | field [NOT] LIKE value [ESCAPE value]
//               | field [NOT] BETWEEN value AND value
//               | field [NOT] IN ( value { , value } )
//   operator   := EQ NE LT GT LE GE = <> >< < > <= >=
//   value      := 'text' ('' stands for one quote) | number
// Keywords and field names ignore case. Every field name must be a field of
// the table; every value must be a value of its field's type (it is
// converted as the table stores it: engine/app_table.h) and is bound, never
// written into the SQL text. LIKE ('%' any run, '_' any one character)
// applies to character-like fields (C, N, D, T) and matches case-sensitively.
// The SQL text holds only the table's own field names, fixed operators and
// '?' placeholders.
//
// The condition comes in two spellings of the same meaning: sql, which
// SQLite may use to choose its way through an index, and filter, in which
// every field is written +"NAME" so that SQLite tests it row by row on
// whatever way the caller's own terms choose (a reader that continues after
// a key must walk the key from there, not from where the condition's
// bounds on key fields would start). The unary plus drops the column's
// type affinity; that changes no comparison, as every value is bound in the
// storage class of its field. fixed names the fields that the condition
// holds to one value whatever else it says: those compared with = in a
// factor of its top-level AND (not under OR or NOT), with that value. key
// is the stretch of the primary key its rows lie in (read_table/key_bound.h),
// so that a read walks the key from its first row to its last.
//
// Owns: nothing; the result belongs to the caller.
#ifndef VORTEL_SIM_READ_TABLE_WHERE_H
#define VORTEL_SIM_READ_TABLE_WHERE_H

#include "sim/engine/app_table.h"
#include "sim/engine/db.h"
#include "sim/read_table/key_bound.h"

#include <string>
#include <vector>

// Bounds that keep a condition within what SQLite evaluates.
constexpr int kSimWhereMaxDepth = 32;        // nested parentheses and NOTs
constexpr int kSimWhereMaxPredicates = 256;
constexpr int kSimWhereMaxListValues = 1000; // values of one IN list
// Bound values of the whole condition, well below the 32766 parameters that
// SQLite binds in one statement.
constexpr int kSimWhereMaxValues = 16384;

// A field that the condition holds to one value.
struct SimWhereFixed {
  std::string field;
  SimSqlValue value;
};

struct SimWhere {
  std::string sql;                 // "" when the lines hold no condition
  std::string filter;              // sql with every field as +"NAME"
  std::vector<SimSqlValue> values; // one per '?', in order (the same in both)
  std::vector<SimWhereFixed> fixed; // in the order of the condition
  SimKeySpan key;                   // over the key fields, without a client field
};

// Parses lines against the fields of a table (key fields in table order;
// a first field MANDT is the client's, not part of the key). false with *error set (the
// place and the reason) for anything that is not a valid condition.
bool SimWhereParse(const std::vector<std::string> &lines, const std::vector<SimAppField> &fields,
                   SimWhere *where, std::string *error);

#endif
