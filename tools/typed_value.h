// TypedValue: a field's text as R/3's RFC_READ_TABLE writes it, made into
// the value a data tool reads right, by the field's ABAP type letter:
//   numbers (P, I, s, b, 8, F, a, e): the sign in front ("3000.21-" becomes
//       "-3000.21"), the digits exactly as R/3 wrote them (a packed field's
//       own decimals; nothing goes through a binary float); a text R/3
//       could not fit into its column (it starts with '*') is lost;
//   dates (D) as YYYY-MM-DD and times (T) as HH:MM:SS; the initial date and
//       time (zeros or blanks) are null;
//   everything else (character fields, numeric texts with their leading
//       zeros, raw bytes as hexadecimal digits) as text.
//
// Owns: nothing; a rewritten text lives in the caller's scratch string.
#ifndef VORTEL_TOOLS_TYPED_VALUE_H
#define VORTEL_TOOLS_TYPED_VALUE_H

#include "tools/row_writer.h"

#include <string>
#include <string_view>

struct TypedValue {
  RowValueKind kind;
  std::string_view text; // empty for a null
  bool lost;             // a number R/3 could not write into its column: written as null
};

// The value of a field of type letter type whose text (without the blanks
// around it) is text; a rewritten text is kept in scratch, which must
// outlive the result.
TypedValue TypedValueOf(char type, std::string_view text, std::string &scratch);

// Whether a field of type letter type is written as a number.
bool TypedValueIsNumber(char type);

#endif
