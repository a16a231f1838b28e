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
// vortel-table writes these values for the rows it reads, vortel's -J for
// the parameters of a call (TypedValueOfField gives the text their way).
//
// Owns: nothing; a rewritten text lives in the caller's scratch string.
#ifndef VORTEL_DICTIONARY_TYPED_VALUE_H
#define VORTEL_DICTIONARY_TYPED_VALUE_H

#include <cstdint>
#include <string>
#include <string_view>

// What a field's value is to a writer. Delimited lines write every kind as
// its text; CSV writes a null as an empty field and a number unquoted; JSON
// writes a null as null and a number as a JSON number.
enum TypedValueKind {
  kTypedValueText,   // a string
  kTypedValueNumber, // digits as JSON writes a number
  kTypedValueNull,   // no value
};

struct TypedValue {
  TypedValueKind kind;
  std::string_view text; // empty for a null
  bool lost;             // a number R/3 could not write into its column: written as null
};

// The value of a field of type letter type whose text (without the blanks
// around it) is text; a rewritten text is kept in scratch, which must
// outlive the result.
TypedValue TypedValueOf(char type, std::string_view text, std::string &scratch);

// Whether a field of type letter type is written as a number.
bool TypedValueIsNumber(char type);

// The ABAP type letter of an RFC type code (C for character and for codes
// without a letter of their own).
char TypedValueLetter(uint32_t rfcType);

// The value of a field of RFC type code rfcType and its decimals whose text
// ConversionToText wrote (dictionary/conversion.h): a number without the
// blanks around it and a packed number with its field's decimals (the text
// pads to six), then as TypedValueOf; a text keeps its leading blanks,
// which are part of the value.
TypedValue TypedValueOfField(uint32_t rfcType, uint32_t decimals, std::string_view text, std::string &scratch);

#endif
