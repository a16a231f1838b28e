// FieldTypes: the dictionary type of each field of an R/3 table, as
// DDIF_FIELDINFO_GET reports it, for the values vortel-table writes for
// data tools (dictionary/typed_value.h) and the table definition it writes for
// loaders (tools/table_schema.h). RFC_READ_TABLE's own field descriptions
// carry neither the decimals nor the key, so the run asks for them once.
//
// Owns: nothing; the caller owns the vector it passes in.
#ifndef VORTEL_TOOLS_FIELD_TYPES_H
#define VORTEL_TOOLS_FIELD_TYPES_H

#include "session/session.h"

#include <cstdint>
#include <string>
#include <vector>

struct FieldType {
  std::string name;
  char type = 'C';        // ABAP type letter (INTTYPE): C, N, D, T, P, I, s, b, F, X, g, ...
  uint32_t length = 0;    // LENG: characters, or the digits of a packed number
  uint32_t intLength = 0; // INTLEN: bytes in the row (a raw field's hexadecimal text has twice as many digits)
  uint32_t decimals = 0;
  bool key = false;       // KEYFLAG: part of the table's primary key
};

// Asks DDIF_FIELDINFO_GET for every field of table, in the table's order.
// False with *problem set when the function module is missing or refuses
// (the session's message then holds R/3's key and text), or names no field. Throws std::bad_alloc
// when memory runs out.
bool FieldTypesRead(Session *session, const std::string &table, std::vector<FieldType> *types,
                    std::string *problem);

// The entry named name, or null.
const FieldType *FieldTypesFind(const std::vector<FieldType> &types, const std::string &name);

#endif
