/*
 * Turns dictionary field names into long field texts in the logon language, through one FieldText
 * record holding the session, the language and a reusable DDIF_FIELDINFO_GET object.
 * FieldTextPrepare fills the record first: it reads LANG from the connection string and, only when
 * one is found, calls RFC_GET_FUNCTION_INTERFACE to copy each interface row's TABNAME and
 * FIELDNAME onto the matching requests, then creates the look-up object. FieldTextLookup then
 * calls that object once per field. FieldTextRelease ends the record's use.
 */
#include "driver/field_text.h"

#include "core/allocator.h"
#include "core/string.h"
#include "dictionary/table.h"
#include "function/call.h"
#include "function/discover.h"

#include <cstring>
#include <string_view>

namespace {

// Replaces *slot with a copy of text. Without memory the request keeps what
// it had: its labels are then looked up with the older (or no) names.
void replaceText(char **slot, const char *text) {
  // The copy is made before the old text is freed, so a failed allocation leaves *slot as it was;
  // a null text is stored as an empty string.
  char *copy = AllocatorDuplicate(text ? text : "");
  if (!copy)
    return;
  AllocatorFreeOptional(*slot);
  *slot = copy;
}

// Gives every request of the list whose name is parameter the row's names.
void assignNames(Request *requests, const char *parameter, const char *tableName,
                 const char *fieldName) {
  // Every request with the name gets the names, duplicates included, and the comparison ignores
  // case.
  for (Request *request = requests; request; request = request->next) {
    if (StringCompareNoCase(request->name, parameter) != 0)
      continue;
    replaceText(&request->dictTable, tableName);
    replaceText(&request->dictField, fieldName);
  }
}

// Asks RFC_GET_FUNCTION_INTERFACE which dictionary table and field each
// parameter of functionName refers to, and hands them to the requests.
void assignDictionaryNames(Session *session, const char *functionName, Request *tableRequests,
                           Request *outputRequests) {
  Function *query = FunctionDiscover(session, "RFC_GET_FUNCTION_INTERFACE");
  if (!query)
    return;
  Parameter *funcname = FunctionFindImport(query, "FUNCNAME");
  Table *params = nullptr;
  if (funcname) {
    ParameterSetText(funcname, functionName ? functionName : "");
    // Only a successful call yields PARAMS; otherwise rows stays 0, nothing is assigned, and the
    // query object is still destroyed below.
    if (FunctionCall(session, query) == 0)
      params = FunctionFindTable(query, "PARAMS");
  }
  uint32_t rows = params ? TableGetRowCount(params) : 0;
  for (uint32_t row = 1; row <= rows; ++row) {
    AllocatorText parameter(TableGetFieldText(params, row, "PARAMETER"));
    AllocatorText tableName(TableGetFieldText(params, row, "TABNAME"));
    AllocatorText fieldName(TableGetFieldText(params, row, "FIELDNAME"));
    // A row whose PARAMETER cannot be read is skipped; an unreadable TABNAME or FIELDNAME arrives
    // as null and is stored as an empty text.
    if (parameter) {
      assignNames(tableRequests, parameter.get(), tableName.get(), fieldName.get());
      assignNames(outputRequests, parameter.get(), tableName.get(), fieldName.get());
    }
  }
  FunctionDestroy(query);
}

// Sets an import to text, or back to its initial value for no text.
void setImport(Function *function, const char *name, const char *text) {
  Parameter *parameter = FunctionFindImport(function, name);
  if (!parameter)
    return;
  if (text)
    ParameterSetText(parameter, text);
  else
    ParameterReset(parameter);
}

} // namespace

std::string_view FieldTextConnectionValue(const char *connectionString, const char *id) {
  if (!connectionString)
    return {};
  // strnlen bounds the scan, so anything past the first 255 characters is never searched, even
  // without a terminator there.
  std::string_view text(connectionString, strnlen(connectionString, kFieldTextSearchMax));
  std::string_view wanted(id);
  size_t start = 0;
  while (start < text.size()) {
    size_t blank = text.find(' ', start);
    if (blank == std::string_view::npos)
      blank = text.size();
    std::string_view word = text.substr(start, blank - start);
    // Consecutive blanks yield empty words, which have no '=' (npos) and so never match.
    start = blank + 1;
    size_t equals = word.find('=');
    // Example: in "ASHOST=h LANG=EN" the word "LANG=EN" has its '=' at 4, the length of "LANG", so
    // "EN" is returned; "LANGU=DE" has it at 5 and does not match.
    if (equals == wanted.size() && StringCompareNoCaseAtMost(word.data(), id, equals) == 0)
      return word.substr(equals + 1);
  }
  return {};
}

void FieldTextFindLanguage(const char *connectionString, char *language) {
  // Cut to three characters: "LANG=ENGL" gives "ENG".
  std::string_view value = FieldTextConnectionValue(connectionString, "LANG").substr(0, kFieldTextLanguageMax);
  value.copy(language, value.size()); // an empty view may have no data at all
  language[value.size()] = '\0';
}

void FieldTextPrepare(FieldText *fieldText, Session *session, const char *connectionString,
                      const char *functionName, Request *tableRequests, Request *outputRequests) {
  *fieldText = FieldText{};
  fieldText->session = session;
  FieldTextFindLanguage(connectionString, fieldText->language);
  if (fieldText->language[0] == '\0')
    return;
  assignDictionaryNames(session, functionName, tableRequests, outputRequests);
  fieldText->function = FunctionDiscover(session, "DDIF_FIELDINFO_GET");
}

int FieldTextAvailable(const FieldText *fieldText) {
  return fieldText && fieldText->function ? 1 : 0;
}

char *FieldTextLookup(FieldText *fieldText, const char *tableName, const char *fieldName) {
  if (!FieldTextAvailable(fieldText))
    return nullptr;
  Function *function = fieldText->function;
  // An object without a TABNAME import gives no texts.
  if (!FunctionFindImport(function, "TABNAME"))
    return nullptr;
  // Each import is set on every look-up because the object is reused; a null name resets it so an
  // earlier look-up's value does not carry over.
  setImport(function, "TABNAME", tableName);
  setImport(function, "FIELDNAME", fieldName);
  setImport(function, "LANGU", fieldText->language);
  if (FunctionCall(fieldText->session, function) != 0)
    return nullptr;
  Table *fields = FunctionFindTable(function, "DFIES_TAB");
  if (!fields || TableGetRowCount(fields) == 0)
    return nullptr;
  // Only the first row is read; the text belongs to the caller.
  return TableGetFieldText(fields, 1, "SCRTEXT_L");
}

void FieldTextRelease(FieldText *fieldText) {
  if (fieldText->function)
    FunctionDestroy(fieldText->function);
  // Left null so that a second release does nothing and FieldTextAvailable reports 0.
  fieldText->function = nullptr;
}
