/*
 * Reads a dictionary table's field descriptions by calling DDIF_FIELDINFO_GET with its name in
 * TABNAME and turning each DFIES_TAB row into a FieldType. Memory running out is thrown as
 * std::bad_alloc, while a function that cannot be found, lacks those parameters, fails or
 * describes no field gives false with *problem set. FieldTypesFind then looks a name up among the
 * result.
 */
#include "tools/field_types.h"

#include "core/allocator.h"
#include "core/error.h"
#include "dictionary/table.h"
#include "function/call.h"
#include "function/discover.h"
#include "function/function.h"
#include "function/parameter.h"

#include <cstdlib>
#include <memory>
#include <new>

namespace {

struct FunctionRelease {
  void operator()(Function *function) const { FunctionDestroy(function); }
};
using FunctionHolder = std::unique_ptr<Function, FunctionRelease>;

// Whether the last failure was memory running out rather than an answer.
bool outOfMemory() {
  ErrorCode code = ErrorGetLast();
  // These three codes count as memory running out; any other last error is taken as an answer from
  // R/3.
  return code == kErrorAllocatorAlloc || code == kErrorFunctionAlloc || code == kErrorFunctionCreate;
}

// The text of column in row (from 1) without the blanks around it.
std::string columnText(Table *table, uint32_t row, const char *column) {
  AllocatorText text(TableGetFieldText(table, row, column));
  if (!text)
    throw std::bad_alloc();
  std::string kept(text.get());
  size_t first = kept.find_first_not_of(' ');
  // An all-blank text gives an empty string; otherwise "  AB " gives "AB".
  if (first == std::string::npos)
    return {};
  return kept.substr(first, kept.find_last_not_of(' ') - first + 1);
}

uint32_t columnNumber(Table *table, uint32_t row, const char *column) {
  // strtoul stops at the first non-digit, so an empty or non-numeric column reads as 0.
  return static_cast<uint32_t>(std::strtoul(columnText(table, row, column).c_str(), nullptr, 10));
}

FieldType typeOf(Table *rows, uint32_t row) {
  FieldType type;
  type.name = columnText(rows, row, "FIELDNAME");
  std::string letter = columnText(rows, row, "INTTYPE");
  // Only the first letter of INTTYPE is kept; an empty one is taken as 'C'.
  type.type = letter.empty() ? 'C' : letter[0];
  type.length = columnNumber(rows, row, "LENG");
  type.intLength = columnNumber(rows, row, "INTLEN");
  type.decimals = columnNumber(rows, row, "DECIMALS");
  type.key = columnText(rows, row, "KEYFLAG") == "X";
  return type;
}

} // namespace

bool FieldTypesRead(Session *session, const std::string &table, std::vector<FieldType> *types,
                    std::string *problem) {
  types->clear();
  FunctionHolder function(FunctionDiscover(session, "DDIF_FIELDINFO_GET"));
  if (!function) {
    if (outOfMemory())
      throw std::bad_alloc();
    *problem = "DDIF_FIELDINFO_GET cannot be called";
    return false;
  }
  Parameter *name = FunctionFindImport(function.get(), "TABNAME");
  Table *rows = FunctionFindTable(function.get(), "DFIES_TAB");
  if (!name || !rows) {
    *problem = "DDIF_FIELDINFO_GET has no TABNAME or DFIES_TAB";
    return false;
  }
  if (!ParameterSetText(name, table.c_str()))
    throw std::bad_alloc();
  if (FunctionCall(session, function.get()) != 0) {
    if (outOfMemory())
      throw std::bad_alloc();
    *problem = "DDIF_FIELDINFO_GET failed";
    return false;
  }
  uint32_t count = TableGetRowCount(rows);
  // Rows are numbered from 1 through the count.
  for (uint32_t row = 1; row <= count; ++row)
    types->push_back(typeOf(rows, row));
  if (types->empty()) {
    *problem = "DDIF_FIELDINFO_GET describes no field";
    return false;
  }
  return true;
}

const FieldType *FieldTypesFind(const std::vector<FieldType> &types, const std::string &name) {
  // The first type with exactly that name wins; null when none has it.
  for (const FieldType &type : types)
    if (type.name == name)
      return &type;
  return nullptr;
}
