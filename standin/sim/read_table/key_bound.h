// SimKeySpan: the stretch of a table's primary key that a condition can
// reach, so that a read starts at its first key and stops after its last
// through the key's index instead of testing every row of the table.
//
// A bound compares the key's leading fields with values as the key sorts,
// field by field: the lower bound ('LH', '0400') inclusive holds the rows
// whose (CARRID, CONNID) is at or after ('LH', '0400'), the upper bound
// ('LH') exclusive those whose CARRID is before 'LH'. A bound without
// values holds every row. A span is always at least the rows its condition
// chooses, never fewer: what the analysis cannot follow (NOT, LIKE, IN,
// values SQLite would compare across types) leaves the span wider, and the
// condition itself then tests every row the span lets through. A span is
// exact when it holds no row more than its condition: its bounds alone
// then choose the rows (a key range's condition is such a span).
//
// Key fields count from 0 in key order, without a client field. Values are
// in the storage class of their field (engine/app_table.h), so they compare
// as SQLite compares them: numbers by value, texts byte by byte.
//
// Owns: nothing beyond its own values.
#ifndef VORTEL_SIM_READ_TABLE_KEY_BOUND_H
#define VORTEL_SIM_READ_TABLE_KEY_BOUND_H

#include "sim/engine/db.h"

#include <string_view>
#include <vector>

struct SimKeyBound {
  std::vector<SimSqlValue> values; // the leading key fields; none: no bound
  bool inclusive = true;           // rows equal to values belong to it
};

struct SimKeySpan {
  SimKeyBound low;
  SimKeyBound high;
  bool exact = true; // no row more than the condition it stands for
};

// The rows that both spans hold (what AND allows), or a wider, inexact
// span when their values do not compare.
SimKeySpan SimKeySpanBoth(const SimKeySpan &a, const SimKeySpan &b);

// A span holding the rows of either (what OR allows); exact when both are
// and they overlap or meet.
SimKeySpan SimKeySpanEither(const SimKeySpan &a, const SimKeySpan &b);

// The comparisons of one AND chain: those of single key fields with a
// value, and the spans of its other parts (parenthesized conditions).
class SimKeyTerm {
public:
  explicit SimKeyTerm(size_t keyFields) : fields_(keyFields) {}

  // Key field `field` compared with value by op: one of = < <= > >= (any
  // other, or a field outside the key, makes the span inexact).
  void Compare(size_t field, std::string_view op, const SimSqlValue &value);
  // A part of the chain whose rows lie within span.
  void Within(const SimKeySpan &span);
  // A part of the chain that bounds no key (another field, LIKE, IN, NOT).
  void Loose() { loose_ = true; }
  // The span of the whole chain: the fields held to one value in key order,
  // then the bounds of the next field, within every part's span. Exact when
  // every part is and no field behind that next one is compared.
  SimKeySpan Span() const;

private:
  std::vector<SimKeySpan> fields_; // per key field, bounds of one value
  SimKeySpan within_;
  bool loose_ = false;
};

#endif
