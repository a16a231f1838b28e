// KeyRange: a table's rows cut into ranges of its primary key, for reads
// that go on side by side (several sessions), apart (one process per
// range) or after a break (from the key after the last row written).
//
// RFC_READ_TABLE hands out rows in key order and takes a WHERE condition,
// so a range is a condition on the key fields: the key at or after the
// range's first key and before the next range's first key, compared field
// by field as the key sorts ((F1 > 'a') OR (F1 = 'a' AND F2 >= 'b') ...).
// A first key field with one value therefore splits on the fields behind it.
//
// KeyRangeSplit finds the ranges on the table as it is: it counts the rows
// under the caller's condition by probing single rows of the key fields
// (ROWSKIPS, ROWCOUNT 1: doubling, then halving), and takes as the first key
// of range i of N the key of row floor((i - 1) * rows / N) + 1. The ranges
// are so a function of the keys alone, the same for every process that asks
// while the table does not change, and hold about as many rows each; with
// fewer rows than ranges some are empty. Keys that no condition can name
// exactly (a floating-point field, whose text R/3 rounds; a value longer
// than a condition line holds, or one R/3 could not write) give one range
// holding every row and empty ones behind it.
//
// Values are texts in the system's code page as RFC_READ_TABLE writes them
// into their columns; in a condition they become quoted literals with every
// quote doubled, so no value changes the condition's meaning.
//
// Owns: nothing beyond its own records; the caller owns the session.
#ifndef VORTEL_EXTRACT_KEY_RANGE_H
#define VORTEL_EXTRACT_KEY_RANGE_H

#include "extract/data_table.h"
#include "session/session.h"

#include <cstdint>
#include <string>
#include <vector>

// One field of the primary key, in key order.
struct KeyField {
  std::string name;
  char type = 'C'; // ABAP type letter (INTTYPE)
};

// A key's value: one text per key field, as a column of RFC_READ_TABLE holds it.
using KeyValue = std::vector<std::string>;

struct KeyRange {
  bool empty = false;    // no row falls into it
  bool hasFirst = false; // false: from the table's first row
  KeyValue first;        // the key of its first row
  bool hasEnd = false;   // false: to the table's last row
  KeyValue end;          // the key of the first row beyond it
};

// The condition of the rows with key at or after from (beyond it when not
// inclusive; no bound for a null from) and before end (none for a null
// end); "" when there is no bound. Throws std::bad_alloc.
std::string KeyRangeCondition(const std::vector<KeyField> &key, const KeyValue *from, bool inclusive,
                              const KeyValue *end);

// The condition of range's rows.
std::string KeyRangeConditionOf(const std::vector<KeyField> &key, const KeyRange &range);

// Both conditions together ("( a ) AND ( b )"); either alone when the other is "".
std::string KeyRangeAnd(const std::string &a, const std::string &b);

// Whether every value of key can be named exactly in a condition.
bool KeyRangeNameable(const std::vector<KeyField> &key, const KeyValue &value);

// The key of row (as DataTableGetRow hands it out) of a DataTable whose
// fields include every key field; false when one is missing.
bool KeyRangeValueOf(DataTable *dataTable, const char *row, const std::vector<KeyField> &key,
                     KeyValue *value);

// Cuts the rows of table under condition (R/3's WHERE text, "" for every
// row) into parts ranges, in key order, over session. false when a read
// failed: the last error and the session's message say why (a DataTable's
// codes). Throws std::bad_alloc.
bool KeyRangeSplit(Session *session, const std::string &table, const std::vector<KeyField> &key,
                   const std::string &condition, uint32_t parts, std::vector<KeyRange> *ranges);

#endif
