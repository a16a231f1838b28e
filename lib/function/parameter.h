// Parameter: one import or export parameter of a function module (and the
// typed holder of one field value for tables and the table extraction): its
// upper-cased name, RFC type, length, decimals and raw value bytes.
//
// Owns: name, value and defaultValue. Does not own structure, which belongs
// to the session's dictionary cache. Texts returned as new belong to the
// caller (AllocatorFree).
//
// Values are read and written as text through the conversions of the
// Conversion module, for the whole value or for one element of a structured
// value.
#ifndef VORTEL_FUNCTION_PARAMETER_H
#define VORTEL_FUNCTION_PARAMETER_H

#include "function/structure.h"

#include <cstdint>

struct Parameter {
  char *name;          // upper-cased; "__PARAM_DUMMY__" when created without one
  uint32_t type;       // RFC type code, or the structure's typeHandle
  uint32_t length;     // bytes of value (and of defaultValue)
  uint32_t decimals;
  char *value;         // length bytes in the RFC library's form, no terminator
  // Layout of a structured value, or null. Whoever sets it calls
  // ParameterReset afterwards, so that each field takes its initial value.
  Structure *structure;
  char *defaultValue;  // what ParameterReset restores, or null
};

// A new parameter holding its initial value, or null: kErrorParameterCreate
// when the record, the name copy, the value or the default value cannot be
// allocated (everything taken is released).
//
// The default text as R/3 reports it: none, or one starting with "SY-", gives
// the type's initial value; "SPACE" (any case) gives blanks; any other text,
// without its enclosing single quotes ('X' gives X), is converted with
// ParameterSetText and becomes the default value when the conversion
// succeeds. ParameterCreateWithDecimals converts the default text with the
// given decimals, so '1.5' in a packed field with one decimal means 1.5.
Parameter *ParameterCreate(const char *name, uint32_t length, uint32_t type, const char *defaultText);
Parameter *ParameterCreateWithDecimals(const char *name, uint32_t length, uint32_t type,
                                       uint32_t decimals, const char *defaultText);

// Releases name, value, default value and record; null records
// kErrorParameterArgument.
void ParameterDestroy(Parameter *parameter);

// 1 when structure is set, else 0 (null records kErrorParameterArgument).
int ParameterIsStructured(Parameter *parameter);

// Restores the initial value: the default value when there is one; else,
// for a structured value, zero bytes with every field at the initial bytes
// of its type; else the initial bytes of the type (blank for character, "0"
// for date, time and numeric text, 0x00 otherwise). 1, or 0 after recording
// kErrorParameterArgument for a null parameter or one without value.
int ParameterReset(Parameter *parameter);

// Fills the value with its type's initial bytes (not the default: the text
// replaces the whole value, so a short text leaves nothing of a longer default
// behind), then converts text into it (ConversionFromText). 1, or 0:
// kErrorParameterArgument for a null parameter or text (value unchanged); a
// failed conversion leaves the initial value with what the conversion wrote.
int ParameterSetText(Parameter *parameter, const char *text);

// Fills the value with its type's initial bytes as ParameterSetText does, then
// writes number: as decimal text at the start of a character value or
// right-aligned in numeric text (00-5 for -5), as the number in the integer,
// float and packed types. 0 with the value unchanged (no code) when the number
// does not fit: its text is longer than a character or numeric text value, it
// lies outside a 1- or 2-byte integer's range, it has more digits than a packed
// value holds, the length does not match the binary type, or the type holds no
// number (date, time, raw bytes, tables, structures). kErrorParameterArgument
// for a null parameter or one without value.
int ParameterSetInt(Parameter *parameter, int32_t number);

// ConversionToText of the value; null after recording kErrorParameterArgument
// for a null parameter or one without value. Structured values are read
// element-wise.
char *ParameterGetText(Parameter *parameter);

// ExtractorGetInt under the Parameter module's name.
int32_t ParameterGetInt(Parameter *parameter);

// Element operations. An element's bytes are its length bytes at its offset in
// value. They record kErrorParameterArgument for a null argument, a parameter
// without value or an element that does not lie inside the value, and
// kErrorParameterNotFound for an element name that the structure lacks (or a
// parameter without structure); the result is then 0 (null) and nothing
// changes.
//
// Writes do not reset: bytes of the element that the conversion does not
// write keep their content, other elements are untouched.
int ParameterSetElementText(Parameter *parameter, const char *elementName, const char *text);
// As ParameterSetInt on the element's bytes, without reset.
int ParameterSetElementInt(Parameter *parameter, const char *elementName, int32_t number);
char *ParameterGetElementText(Parameter *parameter, const char *elementName);
// Character and numeric text: the leading decimal integer; the integer
// types: their number; any other type: 0.
int32_t ParameterGetElementInt(Parameter *parameter, const char *elementName);

#endif
