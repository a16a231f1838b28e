// ValueCheck: every value a user gives vortel (an -I value or element, a
// line of an input table file) passes here once, on its way into the field
// it is meant for. The text is turned from the user's character set into
// the system's code page, checked against the field (length in the
// system's characters, form of its type, range of a number) and converted
// into the field's bytes. A value the field would cut, clamp or misread
// stops the run with a message naming where it was going, instead of
// reaching R/3 changed. Raw bytes given by an odd count of hexadecimal
// digits take a 0 after the last one, as ABAP's move of a text into a raw
// field does: A1B gives the bytes A1 B0.
//
// Owns: nothing; the caller keeps the texts, the stream, the character set
// converter and the destination bytes.
#ifndef VORTEL_DRIVER_VALUE_CHECK_H
#define VORTEL_DRIVER_VALUE_CHECK_H

#include "core/charset.h"

#include <cstdint>
#include <cstdio>

// Where a value goes, as the messages name it.
struct ValuePlace {
  const char *kind;  // "parameter" or "table"
  const char *owner; // the parameter's or the table's name
  const char *field; // the element or field; null for a scalar parameter
};

// The field a value goes into.
struct ValueField {
  uint32_t type;
  uint32_t length; // bytes
  uint32_t decimals;
  unsigned char otherFill; // initial byte of a type without one of its own
};

// What every check shares: the stream for messages and the converter from
// the user's character set (null: bytes pass unchanged).
struct ValueInput {
  std::FILE *err;
  const Charset *charset;
};

// The most bytes a user's text for the field may take before its blanks:
// the field's characters at four bytes each (UTF-8's longest), or a bound
// no number's text needs. A reader may refuse a longer line as too long.
uint64_t ValueCheckByteLimit(const ValueField &field);

// Writes "ERROR: Value for <kind> <owner>[ field <field>] <what>.\n".
void ValueCheckReport(std::FILE *err, const ValuePlace &place, const char *what);

// Writes the message for a text longer than the field takes (a number's
// text: longer than any number needs).
void ValueCheckReportTooLong(std::FILE *err, const ValuePlace &place, const ValueField &field);

// Checks text for the field and writes the field's length bytes to bytes:
// the type's initial value completed by the text. 1, or 0 after one message
// on input.err: the text holds a character the system's code page lacks or
// bytes that are no text in the user's character set, goes on past the field
// with anything but blanks, is not of the field's type, or is a number the
// field cannot hold (its range named); "No memory.\n" when memory ran out.
int ValueCheckConvert(const ValueInput &input, const ValuePlace &place, const ValueField &field,
                      const char *text, unsigned char *bytes);

// The same checks, for a caller that stores the text itself: a new text in
// the system's code page (AllocatorFree), or null after the message.
char *ValueCheckText(const ValueInput &input, const ValuePlace &place, const ValueField &field,
                     const char *text);

#endif
