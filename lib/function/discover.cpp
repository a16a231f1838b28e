#include "function/discover.h"

#include "core/allocator.h"
#include "core/error.h"
#include "core/util.h"
#include "dictionary/dictionary_cache.h"
#include "function/call.h"

#include <cstring>
#include <initializer_list>

namespace {

constexpr const char *kInterfaceFunction = "RFC_GET_FUNCTION_INTERFACE";

// What one row of PARAMS says about one parameter.
struct InterfaceRow {
  AllocatorText paramClass;
  AllocatorText parameter;
  AllocatorText tabName;
  AllocatorText fieldName;
  AllocatorText exid;
  AllocatorText defaultText;
  int32_t position = 0;
  int32_t offset = 0;
  int32_t intLength = 0;
  int32_t decimals = 0;

  // Reads row r of params: the six texts, then the four integers. false
  // when a text cannot be allocated.
  bool read(Table *params, uint32_t r) {
    struct TextField {
      const char *name;
      AllocatorText InterfaceRow::*text;
    };
    static constexpr TextField kTexts[] = {
        {"PARAMCLASS", &InterfaceRow::paramClass}, {"PARAMETER", &InterfaceRow::parameter},
        {"TABNAME", &InterfaceRow::tabName},       {"FIELDNAME", &InterfaceRow::fieldName},
        {"EXID", &InterfaceRow::exid},             {"DEFAULT", &InterfaceRow::defaultText},
    };
    for (const TextField &field : kTexts)
      if (!(this->*field.text = AllocatorText(TableGetFieldText(params, r, field.name))))
        return false;
    position = TableGetFieldInt(params, r, "POSITION");
    offset = TableGetFieldInt(params, r, "OFFSET");
    intLength = TableGetFieldInt(params, r, "INTLENGTH");
    decimals = TableGetFieldInt(params, r, "DECIMALS");
    return true;
  }

  uint32_t type() const { return *exid ? UtilTypeFromLetter(*exid) : kRfcTypeChar; }
};

// The query function with FUNCNAME holding name and PARAMS laid out by the
// cached RFC_FUNINT; null when it cannot be built (nothing left behind).
// Without PARAMS the answer could not be read, and an interface read as
// empty would let a call go ahead without its parameters.
Function *interfaceQuery(Session *session, const char *name) {
  Function *query = FunctionCreate(kInterfaceFunction);
  if (!query)
    return nullptr;
  if (FunctionAddNewImport(query, "FUNCNAME", kFunctionNameMax, kRfcTypeChar)) {
    Table *params = TableCreateForStructure(session, "PARAMS", "RFC_FUNINT");
    if (params && FunctionAddTable(query, params)) {
      // The name exactly as given, blank-padded, without a terminator.
      std::memcpy(FunctionFindImport(query, "FUNCNAME")->value, name, std::strlen(name));
      return query;
    }
    if (params)
      TableDestroy(params);
  }
  FunctionDestroy(query);
  return nullptr;
}

// The parameter of an I or E row; null when it cannot be created. *partial
// is set when its structure was not to be had.
Parameter *parameterFor(Session *session, const InterfaceRow &row, bool *partial) {
  const char *defaultText = *row.defaultText ? row.defaultText.get() : nullptr;
  Parameter *parameter = ParameterCreateWithDecimals(row.parameter.get(), static_cast<uint32_t>(row.intLength),
                                                     row.type(), static_cast<uint32_t>(row.decimals), defaultText);
  if (!parameter || *row.fieldName)
    return parameter;
  // Structured. Without a structure from the cache it stays a scalar of
  // INTLENGTH bytes: the call can still send and receive its bytes. When the
  // cache failed for lack of memory, though, the structure exists in R/3 and
  // a scalar would send wrong bytes: discovery stops instead.
  long failures = AllocatorFailures();
  if (Structure *structure = DictionaryCacheGet(session, row.tabName.get())) {
    parameter->structure = structure;
    parameter->type = structure->typeHandle;
    ParameterReset(parameter); // every field to the initial value of its type
  } else if (AllocatorFailures() != failures) {
    ParameterDestroy(parameter);
    return nullptr;
  } else {
    *partial = true;
  }
  return parameter;
}

// Adds item to the result unless a parameter of its name is there already
// (R/3 reports each once; a repeat is dropped). false when it cannot be
// added for lack of memory; the item is released unless added.
template <typename Item, typename Add, typename Find, typename Destroy>
bool addItem(Function *result, Item *item, Add add, Find find, Destroy destroy) {
  if (find(result, item->name)) {
    destroy(item);
    return true;
  }
  if (add(result, item))
    return true;
  destroy(item);
  return false;
}

// Builds what one row stands for into result; false when discovery has to
// stop for lack of memory. *partial is set when the row's structure was not
// to be had (the parameter stays a scalar, the table is left out).
bool addRow(Session *session, Function *result, const InterfaceRow &row, bool *partial) {
  switch (*row.paramClass) {
  case 'I':
  case 'E': {
    Parameter *parameter = parameterFor(session, row, partial);
    if (!parameter)
      return false;
    return *row.paramClass == 'I'
               ? addItem(result, parameter, FunctionAddImport, FunctionFindImport, ParameterDestroy)
               : addItem(result, parameter, FunctionAddExport, FunctionFindExport, ParameterDestroy);
  }
  case 'T': {
    long failures = AllocatorFailures();
    Table *table = TableCreateForStructure(session, row.parameter.get(), row.tabName.get());
    if (!table) {
      if (ErrorGetLast() != kErrorTableNotFound || AllocatorFailures() != failures)
        return false;
      ErrorSet(kErrorFunctionArgument); // left out: the row structure is not to be had
      *partial = true;
      return true;
    }
    return addItem(result, table, FunctionAddTable, FunctionFindTable, TableDestroy);
  }
  default:
    return true; // other classes are not represented
  }
}

// Why the interface query could not be built, when memory did not run out
// since failures: its row layout is missing from the dictionary cache. A
// logon whose connection was lost right after it could not fill the cache,
// and then the lost connection is what the caller hears of, with the
// partner named in the session's message.
ErrorCode queryFailure(Session *session, long failures) {
  if (AllocatorFailures() != failures || FunctionCheckConnection(session))
    return kErrorFunctionArgument;
  return kErrorFunctionNotConnected;
}

Function *fail(Function *query, Function *result, ErrorCode code) {
  if (query)
    FunctionDestroy(query);
  FunctionDestroy(result);
  ErrorSet(code);
  return nullptr;
}

} // namespace

Function *FunctionDiscover(Session *session, const char *name) {
  if (!session || !name || std::strlen(name) > kFunctionNameMax) {
    ErrorSet(kErrorFunctionArgument);
    return nullptr;
  }
  Function *result = FunctionCreate(name);
  if (!result)
    return nullptr;
  // A list that could not be created would leave a Function that no call
  // accepts: discovery fails instead of handing it out.
  if (!result->imports || !result->exports || !result->tables)
    return fail(nullptr, result, kErrorFunctionAlloc);
  long failures = AllocatorFailures();
  Function *query = interfaceQuery(session, name);
  if (!query)
    return fail(nullptr, result, queryFailure(session, failures));
  if (FunctionCall(session, query) != 0)
    return fail(query, result, kErrorFunctionRemote);
  uint32_t rows = TableGetRowCount(FunctionFindTable(query, "PARAMS"));
  bool partial = false;
  for (uint32_t r = 1; r <= rows; ++r) {
    Table *params = FunctionFindTable(query, "PARAMS");
    if (!params)
      return fail(query, result, kErrorFunctionNotFound);
    InterfaceRow row;
    if (!row.read(params, r) || !addRow(session, result, row, &partial))
      return fail(query, result, kErrorFunctionAlloc);
  }
  // A structure that was not to be had because the partner is gone is no
  // gap of R/3's dictionary: an interface with parts missing for that
  // reason would fail later without a word of why.
  if (partial && !FunctionCheckConnection(session))
    return fail(query, result, kErrorFunctionNotConnected);
  FunctionDestroy(query);
  return result;
}
