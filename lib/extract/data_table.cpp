#include "extract/data_table.h"

#include "core/allocator.h"
#include "core/error.h"
#include "core/string.h"
#include "dictionary/dictionary_cache.h"
#include "function/call.h"
#include "function/discover.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// ROWSKIPS and ROWCOUNT are 4-byte integers in R/3.
constexpr uint32_t kRowNumberMax = 0x7FFFFFFFu;

void destroyStructure(void *item) { StructureDestroy(static_cast<Structure *>(item)); }
void destroyChunks(void *item) { DataChunksDestroy(static_cast<DataChunks *>(item)); }

// Releases the half-built record and records code last, so that nothing the
// release records hides the reason.
DataTable *fail(DataTable *dataTable, ErrorCode code) {
  DataTableDestroy(dataTable);
  ErrorSet(code);
  return nullptr;
}

// The length of column `field` in the rows of table; 0 when it has none.
uint32_t columnLength(Table *table, const char *field) {
  if (!table->structure)
    return 0;
  const Element *element = StructureFindElement(table->structure, field);
  return element ? element->length : 0;
}

// Sends the caller's field names in FIELDS. A name longer than FIELDNAME
// would arrive cut, naming another field, so it is refused.
ErrorCode storeFieldNames(Table *fields, const char *const *fieldNames) {
  uint32_t width = columnLength(fields, "FIELDNAME");
  for (uint32_t i = 0; fieldNames[i]; ++i) {
    if (std::strlen(fieldNames[i]) > width)
      return kErrorDataTableArgument;
    if (!TableSetFieldText(fields, fieldNames[i], i + 1, "FIELDNAME"))
      return kErrorDataTableAlloc;
  }
  return 0;
}

// The number in column of a FIELDS row (OFFSET, LENGTH: numeric text).
// Read as text, so that a reading that runs out of memory is told from a 0:
// a length silently read as 0 would shift every field behind it.
bool readNumber(Table *fields, uint32_t row, const char *column, uint32_t *value) {
  char *text = TableGetFieldText(fields, row, column);
  if (!text)
    return false;
  unsigned long number = std::strtoul(text, nullptr, 10);
  AllocatorFree(text);
  *value = number > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(number);
  return true;
}

// One field as R/3 describes it in a row of FIELDS. Its TYPE letter is not
// kept: R/3 writes every field into DATA as text (a packed number as its
// digits, not its bytes), so every field of the row is character data.
struct FieldDescription {
  AllocatorText name;
  AllocatorText text;
  uint32_t length = 0;
  bool read(Table *fields, uint32_t row) {
    name.reset(TableGetFieldText(fields, row, "FIELDNAME"));
    text.reset(TableGetFieldText(fields, row, "FIELDTEXT"));
    return name && text && readNumber(fields, row, "LENGTH", &length);
  }
};

// Whether the row must be split into field groups: the last field ends at
// 512 or later by R/3's offsets, or the lengths add up to 512 or more (an
// unsplit row that wide could not come back in one line). A field that no
// line can carry is reported in the session's message the way R/3 reports
// a row too wide, and refused.
ErrorCode measureRow(DataTable *dataTable, uint32_t count, bool *split) {
  Table *fields = dataTable->fieldsTable;
  uint32_t lastOffset = 0, lastLength = 0;
  if (!readNumber(fields, count, "OFFSET", &lastOffset) || !readNumber(fields, count, "LENGTH", &lastLength))
    return kErrorDataTableAlloc;
  uint64_t end = static_cast<uint64_t>(lastOffset) + lastLength;
  uint64_t sum = 0;
  for (uint32_t row = 1; row <= count; ++row) {
    uint32_t length = 0;
    if (!readNumber(fields, row, "LENGTH", &length))
      return kErrorDataTableAlloc;
    if (length > kDataTableLineMax) {
      AllocatorText name(TableGetFieldText(fields, row, "FIELDNAME"));
      char message[kSessionMessageSize];
      std::snprintf(message, sizeof message,
                    "DATA_BUFFER_EXCEEDED\nField %s is %u bytes wide; a line holds at most %u",
                    name ? name.get() : "?", static_cast<unsigned>(length),
                    static_cast<unsigned>(kDataTableLineMax));
      SessionCopyMessage(dataTable->session->message, message);
      return kErrorDataTableArgument;
    }
    sum += length;
  }
  if (sum == 0)
    return kErrorDataTableNotFound; // nothing to read: a row of width 0
  if (sum > UINT32_MAX)
    return kErrorDataTableArgument;
  *split = end >= kDataTableLineMax || sum >= kDataTableLineMax;
  return 0;
}

bool addField(Structure *structure, const FieldDescription &field, uint32_t offset) {
  if (!StructureAddNewElementWithText(structure, field.name.get(), field.length, offset, kRfcTypeChar, 0,
                                      field.text.get()))
    return false;
  structure->length += field.length;
  return true;
}

// Closes the current group into dataTable->groups; false (the group
// released) when the list cannot take it.
bool closeGroup(DataTable *dataTable, Structure *group) {
  if (LinkedListAppend(dataTable->groups, group))
    return true;
  StructureDestroy(group);
  return false;
}

// Builds rowStructure and, for a split row, the field groups from the rows
// of FIELDS. Offsets are the running sums of the lengths. A field named
// twice is kept once: the chunks name each field of their group once, so
// R/3 sends it once.
ErrorCode describeFields(DataTable *dataTable) {
  Table *fields = dataTable->fieldsTable;
  uint32_t count = TableGetRowCount(fields);
  if (count == 0)
    return kErrorDataTableNotFound;
  bool split = false;
  if (ErrorCode code = measureRow(dataTable, count, &split))
    return code;
  Structure *group = nullptr;
  if (split) {
    dataTable->groups = LinkedListCreate();
    group = dataTable->groups ? StructureCreate(kDataTableGroupName, 0, 0) : nullptr;
    if (!group)
      return kErrorDataTableAlloc;
  }
  uint32_t rowOffset = 0;
  for (uint32_t row = 1; row <= count; ++row) {
    FieldDescription field;
    bool ok = field.read(fields, row);
    if (ok && StructureFindElement(dataTable->rowStructure, field.name.get()))
      continue;
    if (ok && split && group->length + field.length > kDataTableLineMax) {
      ok = closeGroup(dataTable, group);
      group = ok ? StructureCreate(kDataTableGroupName, 0, 0) : nullptr;
      ok = group != nullptr;
    }
    ok = ok && (!split || addField(group, field, group->length)) &&
         addField(dataTable->rowStructure, field, rowOffset);
    if (!ok) {
      if (group)
        StructureDestroy(group);
      return kErrorDataTableAlloc;
    }
    rowOffset += field.length;
  }
  if (split && !closeGroup(dataTable, group))
    return kErrorDataTableAlloc;
  return 0;
}

// Appends one chunk per group (or one for rowStructure); 0, or the code the
// chunk builder recorded.
ErrorCode buildChunks(DataTable *dataTable) {
  auto add = [dataTable](Structure *group) -> ErrorCode {
    DataChunks *chunk = DataTableBuildChunk(dataTable, group);
    if (!chunk)
      return ErrorGetLast();
    if (LinkedListAppend(dataTable->chunks, chunk))
      return 0;
    DataChunksDestroy(chunk);
    return kErrorDataTableAlloc;
  };
  if (!dataTable->groups)
    return add(dataTable->rowStructure);
  LinkedListRewind(dataTable->groups);
  while (auto *group = static_cast<Structure *>(LinkedListNext(dataTable->groups)))
    if (ErrorCode code = add(group))
      return code;
  return 0;
}

// Finds the imports and tables of RFC_READ_TABLE and sets the imports for
// the description call. 0, or the code to record.
ErrorCode bindInterface(DataTable *dataTable) {
  Function *function = dataTable->function;
  Parameter **slots[] = {&dataTable->queryTableParameter, &dataTable->noDataParameter,
                         &dataTable->delimiterParameter, &dataTable->rowSkipsParameter,
                         &dataTable->rowCountParameter};
  const char *names[] = {"QUERY_TABLE", "NO_DATA", "DELIMITER", "ROWSKIPS", "ROWCOUNT"};
  for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i)
    if (!(*slots[i] = FunctionFindImport(function, names[i])))
      return kErrorDataTableNotFound;
  // A name longer than QUERY_TABLE holds would arrive cut, naming another table.
  if (std::strlen(dataTable->tableName) > dataTable->queryTableParameter->length)
    return kErrorDataTableArgument;
  ParameterSetText(dataTable->queryTableParameter, dataTable->tableName);
  ParameterSetText(dataTable->noDataParameter, "X");
  ParameterSetText(dataTable->delimiterParameter, " ");
  ParameterSetInt(dataTable->rowSkipsParameter, 0);
  ParameterSetInt(dataTable->rowCountParameter, 0);
  dataTable->fieldsTable = FunctionFindTable(function, "FIELDS");
  dataTable->linesTable = FunctionFindTable(function, "DATA");
  if (!dataTable->fieldsTable || !dataTable->linesTable)
    return kErrorDataTableNotFound;
  // DATA lines travel as plain bytes, cut to the receiving group's length.
  dataTable->linesTable->typeHandle = 0;
  return 0;
}

// No block is held after a failed or short fetch.
char *endBlock(DataTable *dataTable) {
  dataTable->blockStart = 0;
  dataTable->blockRows = 0;
  return nullptr;
}

// Copies line j of chunk's DATA behind the *at bytes of rowBuffer copied so
// far. false after recording kErrorDataTableAlloc when rowBuffer cannot be
// allocated.
bool copyLine(DataTable *dataTable, DataChunks *chunk, uint32_t j, uint32_t *at) {
  uint32_t width = DataTableRowWidth(dataTable);
  if (!dataTable->rowBuffer) {
    dataTable->rowBuffer = static_cast<char *>(AllocatorAlloc(static_cast<size_t>(width) + 1));
    if (!dataTable->rowBuffer) {
      ErrorSet(kErrorDataTableAlloc);
      return false;
    }
  }
  const auto *line = static_cast<const char *>(TableGetRow(chunk->linesTable, j));
  uint32_t length = std::min(chunk->linesTable->rowLength, width - std::min(*at, width));
  std::memcpy(dataTable->rowBuffer + *at, line, length);
  *at += length;
  return true;
}

// Moves the internal table of from into to (to's own one is deleted).
bool moveHandle(Table *from, Table *to) {
  ItHandle itab = TableDetachHandle(from);
  return itab && TableAttachHandle(to, itab);
}

// Fills fields with one row per element of group naming it; false when a
// name cannot be stored.
bool nameFields(Table *fields, Structure *group) {
  TableClear(fields);
  uint32_t row = 0;
  LinkedListRewind(group->elements);
  while (auto *element = static_cast<Element *>(LinkedListNext(group->elements)))
    if (!TableSetFieldText(fields, element->name, ++row, "FIELDNAME"))
      return false;
  return true;
}

// One call of RFC_READ_TABLE for chunk's fields, with the chunk's internal
// tables lent to the function for the call and taken back whatever happens.
// The answer refills FIELDS, so a failed call may leave them emptied or cut
// short: they are cleared then, and named again before the next call (any
// other count of rows would ask R/3 for other fields).
bool fetchChunk(DataTable *dataTable, DataChunks *chunk) {
  Structure *group = chunk->linesTable->structure;
  if (TableGetRowCount(chunk->fieldsTable) != static_cast<uint32_t>(LinkedListCount(group->elements)) &&
      !nameFields(chunk->fieldsTable, group)) {
    TableClear(chunk->fieldsTable);
    return false;
  }
  if (!moveHandle(chunk->fieldsTable, dataTable->fieldsTable) ||
      !moveHandle(chunk->linesTable, dataTable->linesTable))
    return false;
  TableClear(dataTable->linesTable);
  int result = FunctionCall(dataTable->session, dataTable->function);
  bool back = moveHandle(dataTable->fieldsTable, chunk->fieldsTable);
  back = moveHandle(dataTable->linesTable, chunk->linesTable) && back;
  if (result != 0)
    TableClear(chunk->fieldsTable);
  return result == 0 && back;
}

char *fetchBlock(DataTable *dataTable, uint32_t skip, uint32_t j) {
  ParameterSetText(dataTable->noDataParameter, " ");
  ParameterSetInt(dataTable->rowSkipsParameter, static_cast<int32_t>(skip));
  ParameterSetInt(dataTable->rowCountParameter, static_cast<int32_t>(dataTable->rowsPerFetch));
  uint32_t at = 0;
  LinkedListRewind(dataTable->chunks);
  while (auto *chunk = static_cast<DataChunks *>(LinkedListNext(dataTable->chunks))) {
    if (!fetchChunk(dataTable, chunk)) {
      ErrorSet(kErrorDataTableRemote);
      return endBlock(dataTable);
    }
    if (TableGetRowCount(chunk->linesTable) < j || !copyLine(dataTable, chunk, j, &at))
      return endBlock(dataTable);
  }
  dataTable->blockStart = skip;
  dataTable->blockRows = dataTable->rowsPerFetch;
  return dataTable->rowBuffer;
}

char *serveHeld(DataTable *dataTable, uint32_t j) {
  uint32_t at = 0;
  LinkedListRewind(dataTable->chunks);
  while (auto *chunk = static_cast<DataChunks *>(LinkedListNext(dataTable->chunks)))
    if (TableGetRowCount(chunk->linesTable) < j || !copyLine(dataTable, chunk, j, &at))
      return nullptr;
  return dataTable->rowBuffer;
}

} // namespace

DataTable *DataTableCreate(Session *session, const char *name, const char *const *fieldNames,
                           uint32_t budget) {
  if (!session) {
    ErrorSet(kErrorDataTableArgument);
    return nullptr;
  }
  if (!FunctionCheckConnection(session)) { // the message says why
    ErrorSet(kErrorDataTableNotConnected);
    return nullptr;
  }
  if (!name) {
    ErrorSet(kErrorDataTableArgument);
    return nullptr;
  }
  auto *dataTable = static_cast<DataTable *>(AllocatorAlloc(sizeof(DataTable)));
  if (!dataTable) {
    ErrorSet(kErrorDataTableCreate);
    return nullptr;
  }
  dataTable->session = session;
  if (!(dataTable->tableName = StringUpperCopy(name)))
    return fail(dataTable, kErrorDataTableAlloc);
  if (!(dataTable->chunks = LinkedListCreate()))
    return fail(dataTable, kErrorDataTableArgument);
  if (!(dataTable->function = FunctionDiscover(session, "RFC_READ_TABLE")))
    return fail(dataTable, kErrorDataTableArgument);
  if (!(dataTable->rowStructure = StructureCreate(dataTable->tableName, 0, 0)))
    return fail(dataTable, kErrorDataTableArgument);
  if (ErrorCode code = bindInterface(dataTable))
    return fail(dataTable, code);
  if (fieldNames)
    if (ErrorCode code = storeFieldNames(dataTable->fieldsTable, fieldNames))
      return fail(dataTable, code);
  if (FunctionCall(session, dataTable->function) != 0)
    return fail(dataTable, kErrorDataTableRemote);
  if (ErrorCode code = describeFields(dataTable))
    return fail(dataTable, code);
  if (ErrorCode code = buildChunks(dataTable))
    return fail(dataTable, code);
  dataTable->budget = budget ? budget : kDataTableDefaultBudget;
  dataTable->rowsPerFetch =
      std::clamp(dataTable->budget / DataTableRowWidth(dataTable), 1u, kRowNumberMax);
  return dataTable;
}

char *DataTableGetRow(DataTable *dataTable, uint32_t n) {
  if (!dataTable || n == 0 || dataTable->rowsPerFetch == 0) {
    ErrorSet(kErrorDataTableArgument);
    return nullptr;
  }
  uint32_t rows = dataTable->rowsPerFetch;
  uint32_t skip = (n - 1) - ((n - 1) % rows);
  uint32_t j = n - skip;
  if (dataTable->blockStart < n &&
      n <= static_cast<uint64_t>(dataTable->blockStart) + dataTable->blockRows)
    return serveHeld(dataTable, j);
  if (skip > kRowNumberMax) {
    ErrorSet(kErrorDataTableArgument);
    return nullptr;
  }
  return fetchBlock(dataTable, skip, j);
}

uint32_t DataTableRowWidth(DataTable *dataTable) {
  if (!dataTable) {
    ErrorSet(kErrorDataTableArgument);
    return 0;
  }
  if (dataTable->rowWidth == 0) {
    uint32_t width = 0;
    if (dataTable->groups) {
      LinkedListRewind(dataTable->groups);
      while (auto *group = static_cast<Structure *>(LinkedListNext(dataTable->groups)))
        width += group->length;
    } else if (dataTable->rowStructure) {
      width = dataTable->rowStructure->length;
    }
    dataTable->rowWidth = width;
  }
  return dataTable->rowWidth;
}

void DataTableDestroy(DataTable *dataTable) {
  if (!dataTable)
    return;
  AllocatorFreeOptional(dataTable->tableName);
  if (dataTable->function)
    FunctionDestroy(dataTable->function);
  if (dataTable->groups)
    LinkedListDestroy(dataTable->groups, destroyStructure);
  if (dataTable->rowStructure)
    StructureDestroy(dataTable->rowStructure);
  if (dataTable->chunks)
    LinkedListDestroy(dataTable->chunks, destroyChunks);
  AllocatorFreeOptional(dataTable->rowBuffer);
  AllocatorFree(dataTable);
}

DataChunks *DataTableBuildChunk(DataTable *dataTable, Structure *group) {
  if (!dataTable || !group) {
    ErrorSet(kErrorDataTableArgument);
    return nullptr;
  }
  DataChunks *chunk = DataChunksCreate();
  if (!chunk)
    return nullptr;
  auto failChunk = [chunk](ErrorCode code) -> DataChunks * {
    DataChunksDestroy(chunk);
    ErrorSet(code);
    return nullptr;
  };
  Structure *fieldLayout = DictionaryCacheGet(dataTable->session, "RFC_DB_FLD");
  if (!fieldLayout)
    return failChunk(kErrorDataTableNotFound);
  chunk->fieldsTable = TableCreate("FIELDS", fieldLayout->length);
  chunk->linesTable = TableCreate("DATA", group->length);
  if (!chunk->fieldsTable || !chunk->linesTable)
    return failChunk(kErrorDataTableArgument);
  chunk->fieldsTable->structure = fieldLayout;
  chunk->fieldsTable->typeHandle = fieldLayout->typeHandle;
  chunk->linesTable->structure = group;
  chunk->linesTable->typeHandle = group->typeHandle;
  if (!nameFields(chunk->fieldsTable, group))
    return failChunk(kErrorDataTableAlloc);
  return chunk;
}
