// ValueText: a value's text checked against the field it is meant for
// before it is stored, so that a text the field would cut or misread stops
// the run with a message naming where it was going, instead of reaching R/3
// changed.
//
// Owns: nothing; the caller keeps the texts and the stream.
#ifndef VORTEL_DRIVER_VALUE_TEXT_H
#define VORTEL_DRIVER_VALUE_TEXT_H

#include <cstdint>
#include <cstdio>

// Where a value goes, as the messages name it.
struct ValuePlace {
  const char *kind;  // "parameter" or "table"
  const char *owner; // the parameter's or the table's name
  const char *field; // the element or field; null for a scalar parameter
};

// The most characters a number's text may hold before its blanks: no field
// takes a longer one.
constexpr uint64_t kValueTextNumberMost = 256;

// Writes "ERROR: Value for <kind> <owner>[ field <field>] <what>.\n" to err.
void ValueTextReport(std::FILE *err, const ValuePlace &place, const char *what);

// Writes the message for a text longer than limit characters.
void ValueTextReportTooLong(std::FILE *err, const ValuePlace &place, uint64_t limit);

// The characters a text for a field of this type and length may hold before
// its blanks: ConversionTextLimit, or kValueTextNumberMost for the numbers.
uint64_t ValueTextLimit(uint32_t type, uint32_t length);

// 1 when text is no longer than a field of this type and length holds (only
// blanks beyond it); else 0 after reporting it as too long.
int ValueTextFits(std::FILE *err, const ValuePlace &place, const char *text, uint32_t type,
                  uint32_t length);

#endif
