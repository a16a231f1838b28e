#include "dictionary/table.h"

#include "core/allocator.h"
#include "core/error.h"
#include "dictionary/conversion.h"
#include "dictionary/dictionary_cache.h"
#include "function/extractor.h"

#include <cstring>

namespace {

// Fill byte of fields without an initial value of their own (the table type
// and any code above 10) in a new row.
constexpr unsigned char kNewRowOther = ' ';

// The common first steps of the field operations: the table, its structure and
// the field name must be there (kErrorTableArgument), then the field must be in
// the structure (no code) and inside the row (kErrorTableArgument).
const Element *fieldOf(Table *table, const char *fieldName) {
  if (!table || !table->structure || !fieldName) {
    ErrorSet(kErrorTableArgument);
    return nullptr;
  }
  const Element *element = StructureFindElement(table->structure, fieldName);
  if (!element)
    return nullptr;
  if (static_cast<uint64_t>(element->offset) + element->length > ItLeng(table->itab)) {
    ErrorSet(kErrorTableArgument);
    return nullptr;
  }
  return element;
}

// The field's bytes in row rowNumber, or null (no code) beyond the row count.
const char *fieldBytes(Table *table, uint32_t rowNumber, const Element *element) {
  const auto *row = static_cast<const char *>(TableGetRow(table, rowNumber));
  return row ? row + element->offset : nullptr;
}

// Appends rows until the table has rowNumber of them, each initialised field by
// field. false after recording kErrorTableAlloc when a row cannot be appended.
bool growTo(Table *table, uint32_t rowNumber) {
  uint32_t lineLength = ItLeng(table->itab);
  while (TableGetRowCount(table) < rowNumber) {
    void *row = ItAppLine(table->itab);
    if (!row) {
      AllocatorCountFailure(); // the RFC library had no memory for the line
      ErrorSet(kErrorTableAlloc);
      return false;
    }
    StructureFillInitial(table->structure, row, lineLength, kNewRowOther);
  }
  return true;
}

// Writes a scratch value of the field's type over the field of row
// rowNumber, growing the table first. The scratch is released.
int writeBytes(Table *table, const Element *element, uint32_t rowNumber, const void *bytes) {
  if (!growTo(table, rowNumber))
    return 0;
  auto *row = static_cast<char *>(ItGetLine(table->itab, rowNumber));
  std::memcpy(row + element->offset, bytes, element->length);
  return 1;
}

int writeField(Table *table, const Element *element, uint32_t rowNumber, Parameter *scratch) {
  int result = writeBytes(table, element, rowNumber, scratch->value);
  ParameterDestroy(scratch);
  return result;
}

// The checks that both writes make before anything changes; the field, or
// null with the code recorded (none for a field the structure lacks).
const Element *writableField(Table *table, uint32_t rowNumber, const char *fieldName) {
  const Element *element = fieldOf(table, fieldName);
  if (!element)
    return nullptr;
  if (rowNumber == 0 || !table->itab) {
    ErrorSet(kErrorTableArgument);
    return nullptr;
  }
  return element;
}

// A scratch value of the field's type, length and decimals, or null.
Parameter *scratchFor(const Element *element) {
  Parameter *scratch = ParameterCreate(nullptr, element->length, element->type, nullptr);
  if (scratch)
    scratch->decimals = element->decimals;
  return scratch;
}

} // namespace

Table *TableCreate(const char *name, uint32_t rowLength) {
  if (!name) {
    ErrorSet(kErrorTableArgument);
    return nullptr;
  }
  auto *table = static_cast<Table *>(AllocatorAlloc(sizeof(Table)));
  if (!table) {
    ErrorSet(kErrorTableCreate);
    return nullptr;
  }
  table->name = AllocatorDuplicate(name);
  table->rowLength = rowLength;
  if (table->name) {
    table->itab = ItCreate(table->name, rowLength, 0, 0);
    if (!table->itab)
      AllocatorCountFailure(); // the RFC library had no memory for it
  }
  // A table without its internal table would fail every later operation
  // and could not be handed to a call: creation fails instead.
  if (!table->itab) {
    TableDestroy(table);
    ErrorSet(kErrorTableCreate);
    return nullptr;
  }
  return table;
}

Table *TableCreateForStructure(Session *session, const char *tableName, const char *structureName) {
  if (!session || !tableName) {
    ErrorSet(kErrorTableArgument);
    return nullptr;
  }
  Structure *structure = DictionaryCacheGet(session, structureName);
  if (!structure) {
    ErrorSet(kErrorTableNotFound);
    return nullptr;
  }
  Table *table = TableCreate(tableName, structure->length);
  if (!table) {
    ErrorSet(kErrorTableCreate);
    return nullptr;
  }
  table->structure = structure;
  table->typeHandle = structure->typeHandle;
  return table;
}

int TableClear(Table *table) {
  if (!table) {
    ErrorSet(kErrorTableArgument);
    return 0;
  }
  if (!table->itab)
    return 0;
  ItFree(table->itab);
  return 1;
}

int TableDestroy(Table *table) {
  if (!table) {
    ErrorSet(kErrorTableArgument);
    return 0;
  }
  AllocatorFreeOptional(table->name);
  if (table->itab)
    ItDelete(table->itab);
  AllocatorFree(table);
  return 0;
}

uint32_t TableGetRowLength(Table *table) {
  if (!table) {
    ErrorSet(kErrorTableArgument);
    return 0;
  }
  return table->itab ? ItLeng(table->itab) : 0;
}

uint32_t TableGetRowCount(Table *table) {
  if (!table) {
    ErrorSet(kErrorTableArgument);
    return 0;
  }
  return table->itab ? ItFill(table->itab) : 0;
}

void *TableGetRow(Table *table, uint32_t rowNumber) {
  if (!table) {
    ErrorSet(kErrorTableArgument);
    return nullptr;
  }
  if (!table->itab || rowNumber == 0 || rowNumber > ItFill(table->itab))
    return nullptr;
  return ItGetLine(table->itab, rowNumber);
}

Parameter *TableGetFieldParameter(Table *table, uint32_t rowNumber, const char *fieldName) {
  const Element *element = fieldOf(table, fieldName);
  const char *bytes = element ? fieldBytes(table, rowNumber, element) : nullptr;
  if (!bytes)
    return nullptr;
  Parameter *parameter = ParameterCreate(fieldName, element->length, element->type, nullptr);
  if (parameter)
    std::memcpy(parameter->value, bytes, element->length);
  return parameter;
}

char *TableGetFieldText(Table *table, uint32_t rowNumber, const char *fieldName) {
  const Element *element = fieldOf(table, fieldName);
  const char *bytes = element ? fieldBytes(table, rowNumber, element) : nullptr;
  if (!bytes)
    return nullptr;
  return ConversionToText(bytes, element->type, element->length, element->decimals);
}

int32_t TableGetFieldInt(Table *table, uint32_t rowNumber, const char *fieldName) {
  const Element *element = fieldOf(table, fieldName);
  const char *bytes = element ? fieldBytes(table, rowNumber, element) : nullptr;
  if (!bytes)
    return 0;
  switch (element->type) {
  case kRfcTypeInt:
  case kRfcTypeInt2:
  case kRfcTypeInt1:
    return ExtractorIntFromBytes(bytes, element->type, element->length);
  default:
    break;
  }
  char *text = ConversionToText(bytes, element->type, element->length, element->decimals);
  if (!text)
    return 0;
  int32_t number = ExtractorIntFromBytes(text, kRfcTypeChar, static_cast<uint32_t>(std::strlen(text)));
  AllocatorFree(text);
  return number;
}

int TableSetFieldText(Table *table, const char *text, uint32_t rowNumber, const char *fieldName) {
  const Element *element = writableField(table, rowNumber, fieldName);
  if (!element)
    return 0;
  if (!text) {
    ErrorSet(kErrorTableArgument);
    return 0;
  }
  Parameter *scratch = scratchFor(element);
  if (!scratch)
    return 0;
  // What the conversion made of the text is what the field receives; memory
  // running out is no verdict on the text, so it fails the write.
  ErrorSet(0);
  if (!ParameterSetText(scratch, text) && ErrorGetLast() == kErrorAllocatorAlloc) {
    ParameterDestroy(scratch);
    return 0;
  }
  return writeField(table, element, rowNumber, scratch);
}

int TableSetFieldBytes(Table *table, const void *bytes, uint32_t rowNumber, const char *fieldName) {
  const Element *element = writableField(table, rowNumber, fieldName);
  if (!element)
    return 0;
  if (!bytes) {
    ErrorSet(kErrorTableArgument);
    return 0;
  }
  return writeBytes(table, element, rowNumber, bytes);
}

int TableSetFieldInt(Table *table, int32_t value, uint32_t rowNumber, const char *fieldName) {
  const Element *element = writableField(table, rowNumber, fieldName);
  if (!element)
    return 0;
  Parameter *scratch = scratchFor(element);
  if (!scratch)
    return 0;
  // A number the field cannot hold is refused before the table changes.
  if (!ParameterSetInt(scratch, value)) {
    ParameterDestroy(scratch);
    return 0;
  }
  return writeField(table, element, rowNumber, scratch);
}

int TableAttachHandle(Table *table, ItHandle itab) {
  if (!table || !itab) {
    ErrorSet(kErrorTableArgument);
    return 0;
  }
  // Attaching the handle the table already holds must not delete it.
  if (table->itab && table->itab != itab)
    ItDelete(table->itab);
  table->itab = itab;
  return 1;
}

ItHandle TableDetachHandle(Table *table) {
  if (!table || !table->itab) {
    ErrorSet(kErrorTableArgument);
    return nullptr;
  }
  ItHandle itab = table->itab;
  table->itab = nullptr;
  return itab;
}
