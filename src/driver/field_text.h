// FieldText: the long texts of dictionary fields in the logon language, for
// the last field of each structure description line.
//
// When the connection parameters name a logon language (LANG=...), the
// preparation learns from RFC_GET_FUNCTION_INTERFACE which dictionary table
// and field each -T and -O request refers to (Request::dictTable and
// dictField) and keeps a function object for DDIF_FIELDINFO_GET, through
// which every look-up asks R/3 for one field's texts. Nothing here writes a
// message or fails the run: without a language, or when a step fails, there
// are simply no texts.
//
// Owns: the DDIF_FIELDINFO_GET function object (released by
// FieldTextRelease). The caller owns the session, which must outlive the
// record, and the requests, whose dictTable and dictField texts the
// preparation replaces (they stay the requests' own). Texts returned by
// FieldTextLookup are new and belong to the caller (AllocatorFree).
#ifndef VORTEL_DRIVER_FIELD_TEXT_H
#define VORTEL_DRIVER_FIELD_TEXT_H

#include "driver/options.h"
#include "function/function.h"
#include "session/session.h"

#include <cstddef>
#include <string_view>

// Characters of a logon language that are kept.
constexpr size_t kFieldTextLanguageMax = 3;

// Characters of the connection parameters searched for the LANG entry.
constexpr size_t kFieldTextSearchMax = 255;

struct FieldText {
  Session *session;                         // not owned
  Function *function;                       // DDIF_FIELDINFO_GET; null: no field texts
  char language[kFieldTextLanguageMax + 1]; // empty when none was found
};

// The value of the first word of connectionString (null reads as empty),
// within its first 255 characters split at blanks, whose text before its
// first '=' is id in any case; an empty view when there is none. The view
// points into connectionString.
std::string_view FieldTextConnectionValue(const char *connectionString, const char *id);

// The logon language of connectionString (null reads as empty): within its
// first 255 characters, split at blanks, the value of the first word whose
// text before its first '=' is LANG in any case, cut to three characters.
// Writes it, terminated, to language (kFieldTextLanguageMax + 1 bytes);
// empty when there is none.
void FieldTextFindLanguage(const char *connectionString, char *language);

// Fills fieldText for the run: finds the language in connectionString and,
// when there is one, gives each request of tableRequests, then of
// outputRequests, whose name matches an interface row of functionName the
// row's TABNAME and FIELDNAME, and creates the DDIF_FIELDINFO_GET function
// object. fieldText need not be initialised; it is always consistent
// afterwards, with a null function when there are no field texts.
void FieldTextPrepare(FieldText *fieldText, Session *session, const char *connectionString,
                      const char *functionName, Request *tableRequests, Request *outputRequests);

// 1 when look-ups are made (a language was found and the function object
// exists), else 0.
int FieldTextAvailable(const FieldText *fieldText);

// The long text (SCRTEXT_L of the first DFIES_TAB row) of field fieldName of
// dictionary table tableName, asked of R/3 with one call; null when there
// are no field texts, the call fails or returns no row. A null tableName or
// fieldName is sent as an empty name.
char *FieldTextLookup(FieldText *fieldText, const char *tableName, const char *fieldName);

// Releases the function object; the record is left without field texts.
void FieldTextRelease(FieldText *fieldText);

#endif
