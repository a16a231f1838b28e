#include "dictionary/dictionary_cache.h"

#include "core/allocator.h"
#include "core/error.h"
#include "core/string.h"
#include "dictionary/table.h"
#include "function/extractor.h"
#include "function/call.h"
#include "session/session.h"

#include <cstring>
#include <initializer_list>

namespace {

constexpr const char *kFieldsName = "RFC_FIELDS";
constexpr const char *kFunintName = "RFC_FUNINT";
constexpr const char *kDefinitionFunction = "RFC_GET_STRUCTURE_DEFINITION";

// One field of a built-in layout.
struct BuiltInField {
  const char *name;
  uint32_t offset;
  uint32_t length;
  uint32_t type;
};

// One built-in layout: its fields in order and its row length.
struct BuiltInLayout {
  const char *name;
  uint32_t length;
  const BuiltInField *fields;
  size_t count;
};

constexpr BuiltInField kFields3[] = {
    {"TABNAME", 0, 10, kRfcTypeChar}, {"FIELDNAME", 10, 10, kRfcTypeChar}, {"POSITION", 20, 4, kRfcTypeInt},
    {"OFFSET", 24, 4, kRfcTypeInt},   {"INTLENGTH", 28, 4, kRfcTypeInt},   {"DECIMALS", 32, 4, kRfcTypeInt},
    {"EXID", 36, 1, kRfcTypeChar},
};
constexpr BuiltInField kFields[] = {
    {"TABNAME", 0, 30, kRfcTypeChar}, {"FIELDNAME", 30, 30, kRfcTypeChar}, {"POSITION", 60, 4, kRfcTypeInt},
    {"OFFSET", 64, 4, kRfcTypeInt},   {"INTLENGTH", 68, 4, kRfcTypeInt},   {"DECIMALS", 72, 4, kRfcTypeInt},
    {"EXID", 76, 1, kRfcTypeChar},
};
constexpr BuiltInField kFunint3[] = {
    {"PARAMCLASS", 0, 1, kRfcTypeChar}, {"PARAMETER", 1, 30, kRfcTypeChar}, {"TABNAME", 31, 10, kRfcTypeChar},
    {"FIELDNAME", 41, 10, kRfcTypeChar}, {"EXID", 51, 1, kRfcTypeChar},     {"POSITION", 52, 4, kRfcTypeInt},
    {"OFFSET", 56, 4, kRfcTypeInt},      {"INTLENGTH", 60, 4, kRfcTypeInt}, {"DECIMALS", 64, 4, kRfcTypeInt},
    {"DEFAULT", 68, 21, kRfcTypeChar},   {"PARAMTEXT", 89, 79, kRfcTypeChar},
};
constexpr BuiltInField kFunint[] = {
    {"PARAMCLASS", 0, 1, kRfcTypeChar},  {"PARAMETER", 1, 30, kRfcTypeChar},   {"TABNAME", 31, 30, kRfcTypeChar},
    {"FIELDNAME", 61, 30, kRfcTypeChar}, {"EXID", 91, 1, kRfcTypeChar},        {"POSITION", 92, 4, kRfcTypeInt},
    {"OFFSET", 96, 4, kRfcTypeInt},      {"INTLENGTH", 100, 4, kRfcTypeInt},   {"DECIMALS", 104, 4, kRfcTypeInt},
    {"DEFAULT", 108, 21, kRfcTypeChar},  {"PARAMTEXT", 129, 79, kRfcTypeChar},
};

template <size_t N>
constexpr BuiltInLayout layout(const char *name, uint32_t length, const BuiltInField (&fields)[N]) {
  return {name, length, fields, N};
}

// The built-in layouts in the order they enter the cache (so RFC_FUNINT
// ends at the head), for release 3 and for every other release.
constexpr BuiltInLayout kBuiltIns3[] = {layout(kFieldsName, 40, kFields3), layout(kFunintName, 168, kFunint3)};
constexpr BuiltInLayout kBuiltIns[] = {layout(kFieldsName, 80, kFields), layout(kFunintName, 208, kFunint)};

// What differs between release 3 and the others for a definition read.
struct DefinitionWidths {
  uint32_t tabname; // characters of the import TABNAME
  uint32_t fieldsRow; // bytes of a FIELDS row
};

// The logon's major release number, or false when it cannot be read.
bool isRelease3(Session *session, bool *release3) {
  int16_t major = 0, minor = 0;
  char letter = 0;
  if (!SessionGetReleaseNumbers(session, &major, &minor, &letter))
    return false;
  *release3 = major == 3;
  return true;
}

void releaseStructure(Structure *structure) { StructureDestroy(structure); }

// Builds one built-in layout and adds it to the cache; false after recording
// kErrorDictionaryCacheArgument when it cannot be built (nothing is left
// behind).
bool addBuiltIn(Session *session, const BuiltInLayout &built) {
  Structure *structure = StructureCreate(built.name, built.length, 0);
  bool ok = structure != nullptr;
  for (size_t i = 0; ok && i < built.count; ++i) {
    const BuiltInField &field = built.fields[i];
    ok = StructureAddNewElement(structure, field.name, field.length, field.offset, field.type, 0) == 1;
  }
  if (ok && DictionaryCacheAdd(session, structure, 0))
    return true;
  if (structure)
    StructureDestroy(structure);
  ErrorSet(kErrorDictionaryCacheArgument);
  return false;
}

// The text of a field of a FIELDS row without trailing blanks, or null.
char *rowText(Table *table, uint32_t row, const char *field) {
  Parameter *value = TableGetFieldParameter(table, row, field);
  if (!value)
    return nullptr;
  char *text = ExtractorGetText(value);
  ParameterDestroy(value);
  return text;
}

// The integer of a field of a FIELDS row; false when it cannot be read.
bool rowInt(Table *table, uint32_t row, const char *field, int32_t *number) {
  Parameter *value = TableGetFieldParameter(table, row, field);
  if (!value)
    return false;
  *number = ExtractorGetInt(value);
  ParameterDestroy(value);
  return true;
}

// Adds the element that FIELDS row describes; false when memory ran out.
// A row whose field name the structure already has adds nothing.
bool addDescribedElement(Structure *structure, Table *fields, uint32_t row) {
  int32_t position = 0, offset = 0, length = 0, decimals = 0;
  if (!rowInt(fields, row, "POSITION", &position) || !rowInt(fields, row, "OFFSET", &offset) ||
      !rowInt(fields, row, "INTLENGTH", &length) || !rowInt(fields, row, "DECIMALS", &decimals))
    return false;
  AllocatorText name(rowText(fields, row, "FIELDNAME"));
  AllocatorText exid(name ? rowText(fields, row, "EXID") : nullptr);
  bool ok = exid != nullptr;
  if (ok && !StructureAddNewElement(structure, name.get(), static_cast<uint32_t>(length),
                                    static_cast<uint32_t>(offset), DictionaryCacheTypeFromExid(exid.get()),
                                    static_cast<uint32_t>(decimals)))
    ok = StructureFindElement(structure, name.get()) != nullptr; // a repeated name is no failure
  return ok;
}

// The query function for one definition, by hand: import TABNAME holding
// name, export TABLENGTH, table FIELDS laid out by the cached RFC_FIELDS.
// Null when something cannot be allocated (nothing is left behind).
Function *definitionQuery(const char *name, const DefinitionWidths &widths, Structure *fieldsLayout) {
  Function *query = FunctionCreate(kDefinitionFunction);
  if (!query)
    return nullptr;
  Table *fields = nullptr;
  if (FunctionAddNewImport(query, "TABNAME", widths.tabname, kRfcTypeChar) &&
      FunctionAddNewExport(query, "TABLENGTH", 4, kRfcTypeInt) &&
      (fields = TableCreate("FIELDS", widths.fieldsRow)) != nullptr) {
    fields->structure = fieldsLayout;
    fields->typeHandle = fieldsLayout->typeHandle;
    if (FunctionAddTable(query, fields)) {
      // The name goes in as given, blank-padded, without a terminator.
      std::memcpy(FunctionFindImport(query, "TABNAME")->value, name, std::strlen(name));
      return query;
    }
    TableDestroy(fields);
  }
  FunctionDestroy(query);
  return nullptr;
}

// Reads the definition of name from R/3 into a new, installed structure
// that is not yet cached; null after recording the cache's code.
Structure *readDefinition(Session *session, const char *name, const DefinitionWidths &widths,
                          Structure *fieldsLayout) {
  Function *query = definitionQuery(name, widths, fieldsLayout);
  if (!query) {
    ErrorSet(kErrorDictionaryCacheArgument);
    return nullptr;
  }
  if (FunctionCall(session, query) != 0) {
    FunctionDestroy(query);
    ErrorSet(kErrorDictionaryCacheRemote);
    return nullptr;
  }
  Table *fields = FunctionFindTable(query, "FIELDS");
  Parameter *tableLength = FunctionFindExport(query, "TABLENGTH");
  uint32_t rows = TableGetRowCount(fields);
  int32_t length = ExtractorIntFromBytes(tableLength->value, kRfcTypeInt, tableLength->length);
  if (length < 0) { // no structure has a negative length: the answer is unusable
    FunctionDestroy(query);
    ErrorSet(kErrorDictionaryCacheRemote);
    return nullptr;
  }
  Structure *structure = StructureCreate(name, static_cast<uint32_t>(length), 0);
  for (uint32_t row = 1; structure && row <= rows; ++row) {
    if (!addDescribedElement(structure, fields, row)) {
      StructureDestroy(structure);
      structure = nullptr;
    }
  }
  FunctionDestroy(query);
  if (!structure) {
    ErrorSet(kErrorDictionaryCacheArgument);
    return nullptr;
  }
  // A refused one is still cached, handle 0; one refused for lack of memory
  // is no answer about the structure, and read as no structure at all.
  long failures = AllocatorFailures();
  DictionaryCacheInstall(structure);
  if (AllocatorFailures() != failures) {
    StructureDestroy(structure);
    ErrorSet(kErrorDictionaryCacheArgument);
    return nullptr;
  }
  return structure;
}

} // namespace

uint32_t DictionaryCacheTypeFromExid(const char *exid) {
  if (!exid || !*exid)
    return kRfcTypeChar;
  switch (*exid) {
  case 'C': case 'c': return kRfcTypeChar;
  case 'D': case 'd': return kRfcTypeDate;
  case 'P': case 'p': return kRfcTypePacked;
  case 'T': case 't': return kRfcTypeTime;
  case 'N': case 'n': return kRfcTypeNumText;
  case 'F': case 'f': return kRfcTypeFloat;
  case 'I': case 'i': return kRfcTypeInt;
  case 'S': case 's': return kRfcTypeInt2;
  case 'B': case 'b': return kRfcTypeInt1;
  default: return kRfcTypeBytes;
  }
}

int DictionaryCacheInit(Session *session) {
  if (!session) {
    ErrorSet(kErrorDictionaryCacheArgument);
    return 0;
  }
  if (!SessionIsConnected(session)) {
    ErrorSet(kErrorDictionaryCacheNotConnected);
    return 0;
  }
  DictionaryCacheDestroy(session, releaseStructure);
  session->dictionaryCache = LinkedListCreate();
  if (!session->dictionaryCache) {
    ErrorSet(kErrorDictionaryCacheArgument);
    return 0;
  }
  // Without the release the row layouts are unknown; a guess would garble
  // every definition and interface read later, so the cache stays empty.
  bool release3 = false;
  if (!isRelease3(session, &release3)) {
    ErrorSet(kErrorDictionaryCacheNotConnected);
    return 0;
  }
  for (const BuiltInLayout &built : release3 ? kBuiltIns3 : kBuiltIns)
    if (!addBuiltIn(session, built))
      return 0;
  return 1;
}

int DictionaryCacheDestroy(Session *session, DictionaryCacheRelease release) {
  if (!session) {
    ErrorSet(kErrorDictionaryCacheArgument);
    return 0;
  }
  LinkedList *cache = session->dictionaryCache;
  if (!cache)
    return 0;
  session->dictionaryCache = nullptr;
  while (auto *structure = static_cast<Structure *>(LinkedListRemoveFirst(cache)))
    if (release)
      release(structure);
  LinkedListDestroy(cache, nullptr);
  return 1;
}

int DictionaryCacheAdd(Session *session, Structure *structure, int checkFirst) {
  if (!structure || !structure->name || !session || !session->dictionaryCache) {
    ErrorSet(kErrorDictionaryCacheArgument);
    return 0;
  }
  if (checkFirst == 1 && DictionaryCacheGet(session, structure->name))
    return 0;
  DictionaryCacheInstall(structure);
  if (!LinkedListPrepend(session->dictionaryCache, structure)) {
    ErrorSet(kErrorDictionaryCacheArgument);
    return 0;
  }
  return 1;
}

Structure *DictionaryCacheFind(Session *session, const char *name) {
  if (!session || !name) {
    ErrorSet(kErrorDictionaryCacheArgument);
    return nullptr;
  }
  if (!session->dictionaryCache)
    return nullptr;
  for (LinkedListNode *node = session->dictionaryCache->head; node; node = node->next) {
    auto *structure = static_cast<Structure *>(node->item);
    if (StringCompareNoCase(structure->name, name) == 0)
      return structure;
  }
  return nullptr;
}

Structure *DictionaryCacheGet(Session *session, const char *name) {
  if (!session || !name || !session->dictionaryCache) {
    ErrorSet(kErrorDictionaryCacheArgument);
    return nullptr;
  }
  if (Structure *cached = DictionaryCacheFind(session, name))
    return cached;
  // The FIELDS rows of the answer need the built-in layout; without it
  // nothing is asked of R/3.
  Structure *fieldsLayout = DictionaryCacheFind(session, kFieldsName);
  if (!*name || !fieldsLayout) {
    ErrorSet(kErrorDictionaryCacheArgument);
    return nullptr;
  }
  bool release3 = false;
  if (!isRelease3(session, &release3)) {
    ErrorSet(kErrorDictionaryCacheNotConnected);
    return nullptr;
  }
  const DefinitionWidths widths = release3 ? DefinitionWidths{10, 40} : DefinitionWidths{30, 80};
  if (std::strlen(name) > widths.tabname) {
    ErrorSet(kErrorDictionaryCacheArgument);
    return nullptr;
  }
  Structure *structure = readDefinition(session, name, widths, fieldsLayout);
  if (!structure)
    return nullptr;
  if (!LinkedListPrepend(session->dictionaryCache, structure)) {
    StructureDestroy(structure);
    ErrorSet(kErrorDictionaryCacheArgument);
    return nullptr;
  }
  return structure;
}

RfcTypeHandle DictionaryCacheInstall(Structure *structure) {
  if (!structure || !structure->name) {
    ErrorSet(kErrorDictionaryCacheArgument);
    return 0;
  }
  int32_t count = StructureElementCount(structure);
  auto *entries = static_cast<RfcFieldEntry *>(AllocatorAlloc(sizeof(RfcFieldEntry) * (count > 0 ? count : 1)));
  if (!entries) {
    ErrorSet(kErrorDictionaryCacheArgument);
    return 0;
  }
  RfcFieldEntry *entry = entries;
  for (const LinkedListNode *node = structure->elements ? structure->elements->head : nullptr; node;
       node = node->next, ++entry) {
    const auto *element = static_cast<const Element *>(node->item);
    *entry = {element->name, element->type, element->length, element->decimals, 0};
  }
  RfcTypeHandle handle = 0;
  int result = RfcInstallStructure(structure->name, entries, static_cast<uint32_t>(count), &handle);
  AllocatorFree(entries);
  if (result != 0) {
    RfcErrorRecord error{};
    RfcLastErrorEx(&error);
    SessionCountMemoryFailure(&error);
    ErrorSet(kErrorDictionaryCacheRemote);
    return kDictionaryCacheInstallRefused;
  }
  structure->typeHandle = handle;
  return handle;
}
