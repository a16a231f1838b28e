// Table (module 14): the library's handle on one internal table of the RFC
// library, with a name and the Structure that lays out one row as named
// fields. Fields of single rows are read and written by name, as text or as
// integers, through the Conversion module.
//
// Owns: its name and, unless detached, the internal table behind itab. Never
// owns structure, which belongs to the session's dictionary cache (or to the
// table extraction that built it). Texts and Parameters returned as new
// belong to the caller (AllocatorFree, ParameterDestroy).
//
// Rows are numbered from 1 to the row count (ItFill). TableGetRow gives the
// address of a row inside the RFC library, not a copy; fetch it anew after rows
// were appended. A field lies inside its row or is not touched: an element
// whose bytes would reach past the row is refused with kErrorTableArgument.
#ifndef VORTEL_DICTIONARY_TABLE_H
#define VORTEL_DICTIONARY_TABLE_H

#include "core/rfc_binding.h"
#include "function/parameter.h"
#include "function/structure.h"

#include <cstdint>

struct Session;

struct Table {
  char *name;            // case kept as given; also the internal table's name
  uint32_t typeHandle;   // the row structure's type handle; 0 when none
  uint32_t rowLength;    // row width in bytes given at creation
  ItHandle itab;         // owned unless detached; null while detached
  Structure *structure;  // row layout, not owned; null when none
};

// A new table whose internal table has no rows, or null: kErrorTableArgument
// for a null name, kErrorTableCreate when the record, the name copy or the
// internal table cannot be had.
Table *TableCreate(const char *name, uint32_t rowLength);

// A new table laid out by the dictionary structure structureName, which
// DictionaryCacheGet may read from R/3 now. Null: kErrorTableArgument for a
// null session or table name, kErrorTableNotFound when the structure is not
// obtained, kErrorTableCreate when the table cannot be created.
Table *TableCreateForStructure(Session *session, const char *tableName, const char *structureName);

// Removes every row; the handle stays valid. 1, or 0 (kErrorTableArgument for a
// null table; no code for a detached table).
int TableClear(Table *table);

// Releases the name, the internal table (when held) and the record. Always 0; a
// null table records kErrorTableArgument. The release routine of a Function's
// table list.
int TableDestroy(Table *table);

// ItLeng and ItFill of the internal table; 0 for a detached table, and 0
// after recording kErrorTableArgument for a null table.
uint32_t TableGetRowLength(Table *table);
uint32_t TableGetRowCount(Table *table);

// The address of row rowNumber's bytes; null beyond the row count or for row
// 0 (no code), kErrorTableArgument for a null table.
void *TableGetRow(Table *table, uint32_t rowNumber);

// Field readings. Null (0) after recording kErrorTableArgument for a null
// table, a table without structure or a null field name; null (0) without a
// code for a row beyond the row count or a field the structure lacks.
//
// A new Parameter named after the field (upper-cased) holding a copy of its
// bytes, with its length and type and decimals 0.
Parameter *TableGetFieldParameter(Table *table, uint32_t rowNumber, const char *fieldName);
// ConversionToText of the field.
char *TableGetFieldText(Table *table, uint32_t rowNumber, const char *fieldName);
// The 4-, 2- (sign-extended) or 1-byte (0..255) integer; for other types
// the leading integer of the field's text (123.450000 gives 123).
int32_t TableGetFieldInt(Table *table, uint32_t rowNumber, const char *fieldName);

// Field writes. The table first grows to rowNumber rows; every field of a new
// row starts with the initial byte of its type (blank for character, "0" for
// date, time and numeric text, zero bytes for packed, raw bytes, float and
// the integers, blank for any other code); bytes between fields stay as the
// RFC library gave them. Then the value is converted into a scratch
// parameter of the field's type, length and decimals and copied over the
// field; no other byte of the row changes.
//
// 1, or 0: kErrorTableArgument for a null table, a table without structure or
// internal table, a null field name or text, and row 0 (nothing is written); no
// code for a field the structure lacks (nothing is written); kErrorTableAlloc
// when a row cannot be appended (rows appended before stay, initialised); the
// scratch parameter's code when it cannot be created.
//
// TableSetFieldText yields 1 whatever the conversion made of the text: a
// text that ConversionFromText refuses (ConversionCheckText) leaves the field
// at its initial value, so callers that must not lose a value check the text
// first, as the input table reader does. Memory running out during the
// conversion yields 0 with kErrorAllocatorAlloc and changes nothing. TableSetFieldInt yields 0 and changes nothing when the field's
// type cannot hold the number (ParameterSetInt refuses it: a date, time or
// raw-bytes field, a number too long for the field or out of its range).
int TableSetFieldText(Table *table, const char *text, uint32_t rowNumber, const char *fieldName);
int TableSetFieldInt(Table *table, int32_t value, uint32_t rowNumber, const char *fieldName);

// Copies the field's length bytes from bytes over the named field of row
// rowNumber, appending initialised rows first as TableSetFieldText does: for
// a value its caller has checked and converted already, with no scratch
// parameter. 1, or 0 with TableSetFieldText's codes (kErrorTableArgument for
// null bytes too); nothing outside the field changes.
int TableSetFieldBytes(Table *table, const void *bytes, uint32_t rowNumber, const char *fieldName);

// Gives the table the internal table itab, deleting the one it held; the table
// owns itab from then on. 1, or 0 after recording kErrorTableArgument for a
// null table or handle.
int TableAttachHandle(Table *table, ItHandle itab);

// Takes the internal table away from the table; the caller owns it from then
// on. The handle, or null after recording kErrorTableArgument for a null table
// or one without internal table.
ItHandle TableDetachHandle(Table *table);

#endif
