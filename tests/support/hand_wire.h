// HandWire: wire messages made by hand, for clients that misbehave (a
// header that announces a body it never sends, rows in a layout the
// function module does not use).
//
// Owns: nothing; each helper returns its value.
#ifndef VORTEL_TESTS_SUPPORT_HAND_WIRE_H
#define VORTEL_TESTS_SUPPORT_HAND_WIRE_H

#include "wire/wire.h"

#include <cstdint>
#include <string>

// A message header of kind announcing a body of length bytes.
inline std::string HandWireHeader(uint8_t kind, uint32_t length) {
  std::string header = "VRFC";
  header += static_cast<char>(kWireVersion);
  header += static_cast<char>(kind);
  header += std::string(2, '\0');
  for (int i = 0; i < 4; ++i)
    header += static_cast<char>((length >> (8 * i)) & 0xFF);
  return header;
}

// A table of rows rows of one character field width bytes wide, each
// filled with fill.
inline WireTable HandWireCharTable(const char *name, uint32_t width, uint32_t rows, char fill) {
  WireTable table;
  table.name = name;
  table.layout.type = 0;
  table.layout.length = width;
  table.rowCount = rows;
  table.rows.assign(size_t{rows} * width, fill);
  return table;
}

#endif
