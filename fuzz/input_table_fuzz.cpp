// The input table reader. The input is an input table file, read into a
// table whose row has a field of each kind. Whatever the file, the reader
// ends; it builds no more rows than the file has value lines; every field of
// every row has a text; nothing leaks.
#include "core/allocator.h"
#include "core/rfc_binding.h"
#include "dictionary/table.h"
#include "driver/input_table.h"
#include "fuzz/fuzz_input.h"

namespace {

struct Field {
  const char *name;
  uint32_t length, type, decimals;
};

constexpr Field kFields[] = {
    {"CHAR4", 4, kRfcTypeChar, 0},   {"INT4", 4, kRfcTypeInt, 0},     {"DATA1", 50, kRfcTypeChar, 0},
    {"NUM6", 6, kRfcTypeNumText, 0}, {"AMOUNT", 8, kRfcTypePacked, 2}, {"HEX3", 3, kRfcTypeBytes, 0},
    {"DATE", 8, kRfcTypeDate, 0},    {"TIME", 6, kRfcTypeTime, 0},     {"FLOAT", 8, kRfcTypeFloat, 0},
    {"INT1", 1, kRfcTypeInt1, 0},
};

// The row's structure, kept for the whole process (a table never owns it).
Structure *rowStructure(uint32_t *rowLength) {
  uint32_t offset = 0;
  for (const Field &field : kFields)
    offset += field.length;
  Structure *structure = StructureCreate("FUZZROW", offset, 0);
  offset = 0;
  for (const Field &field : kFields) {
    StructureAddNewElement(structure, field.name, field.length, offset, field.type, field.decimals);
    offset += field.length;
  }
  *rowLength = offset;
  return structure;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static uint32_t rowLength = 0;
  static Structure *structure = rowStructure(&rowLength);
  long before = AllocatorLiveBlocks();
  Table *table = TableCreate("FUZZTABLE", rowLength);
  FuzzCheck(table != nullptr, "the table is created");
  table->structure = structure;
  std::FILE *file = fmemopen(const_cast<uint8_t *>(data), size, "r");
  if (!file) { // fmemopen refuses an empty buffer on some systems
    TableDestroy(table);
    return 0;
  }
  // A null character set passes the file's bytes as the C locale does.
  InputTableRead(table, "-", file, ValueInput{FuzzSink(), nullptr});
  std::fclose(file);
  size_t lines = 0;
  for (size_t i = 0; i < size; ++i)
    lines += data[i] == '\n' ? 1 : 0;
  uint32_t rows = TableGetRowCount(table);
  FuzzCheck(rows <= lines, "no more rows than value lines");
  for (uint32_t row = 1; row <= rows; ++row) {
    for (const Field &field : kFields) {
      char *text = TableGetFieldText(table, row, field.name);
      FuzzCheck(text != nullptr, "every field has a text");
      AllocatorFree(text);
    }
  }
  TableDestroy(table);
  FuzzCheck(AllocatorLiveBlocks() == before, "the reader gives back every block");
  return 0;
}
