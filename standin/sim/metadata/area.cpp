// The metadata area: the dictionary entries and function modules through
// which a client learns interfaces, structures and field texts, and checks
// its connection.
#include "sim/engine/areas.h"
#include "sim/engine/call.h"
#include "sim/engine/dictionary.h"
#include "sim/engine/repository.h"
#include "sim/engine/text.h"
#include "sim/engine/value.h"

#include <algorithm>

namespace {

// RFC_SYSTEM_INFO ------------------------------------------------------------

void systemInfo(SimCall &call) {
  // The resource figures are constants, so a client always sees 5 of 10 resources free and no
  // delay; only RFCSI_EXPORT below depends on the logon.
  SimCallSetExportInt(call, "CURRENT_RESOURCES", "", 5);
  SimCallSetExportInt(call, "MAXIMAL_RESOURCES", "", 10);
  SimCallSetExportInt(call, "RECOMMENDED_DELAY", "", 0);
  // RFC_LOGIN_COMPLETE is typed SONV-FLAG, a single character, so the flag is set with "X" rather
  // than a boolean.
  SimCallSetExportText(call, "RFC_LOGIN_COMPLETE", "", "X");
  // Each entry pairs an RFCSI field with its value. The values are std::string so that RFCDEST,
  // RFCSYSID, RFCDATABS, RFCSAPRL and RFCKERNRL can be built per call from the logon: a sysid of
  // ABC gives the RFCDEST "vortel_ABC_00". RFCSI_RESV has no entry and is not written here.
  const struct {
    const char *field;
    std::string value;
  } si[] = {
      {"RFCPROTO", "011"},
      {"RFCCHARTYP", "1100"},
      {"RFCINTTYP", "LIT"},
      {"RFCFLOTYP", "IE3"},
      {"RFCDEST", "vortel_" + call.logon.sysid + "_00"},
      {"RFCHOST", "vortel"},
      {"RFCSYSID", call.logon.sysid},
      {"RFCDATABS", call.logon.sysid},
      {"RFCDBHOST", "vortel"},
      {"RFCDBSYS", "SQLITE"},
      {"RFCSAPRL", call.logon.release},
      {"RFCMACH", "  390"},
      {"RFCOPSYS", "Linux"},
      {"RFCTZONE", "     0"},
      {"RFCDAYST", ""},
      {"RFCIPADDR", "127.0.0.1"},
      {"RFCKERNRL", call.logon.release},
      {"RFCHOST2", "vortel"},
  };
  // Each value is written into the RFCSI_EXPORT field that its entry names, so the fields are set
  // by name rather than by their place in the array.
  for (const auto &s : si)
    SimCallSetExportText(call, "RFCSI_EXPORT", s.field, s.value);
}

// RFC_GET_FUNCTION_INTERFACE -------------------------------------------------

void functionInterface(SimCall &call) {
  // The name is upper-cased before it is looked up, so "rfcping" finds RFCPING. An empty name is
  // rejected below before any lookup.
  std::string name = SimUpper(SimCallImportText(call, "FUNCNAME"));
  // LANGUAGE selects the language of PARAMTEXT. When it is empty, the logon language is used,
  // which matches the SY-LANGU default declared for this parameter.
  std::string language = SimUpper(SimCallImportText(call, "LANGUAGE"));
  if (language.empty())
    language = call.logon.language;
  // Three cases raise FU_NOT_FOUND: an empty name, a name the repository does not know, and a
  // known module whose interface rows cannot be read in this language. The message repeats the
  // upper-cased name.
  std::vector<SimInterfaceRow> rows;
  if (name.empty() || SimRepositoryFind(name) == nullptr ||
      !SimRepositoryInterface(*call.db, name, language, &rows)) {
    SimCallRaise(call, "FU_NOT_FOUND", "Function module " + name + " not found");
    return;
  }
  // PARAMS is emptied first, so the reply holds only this interface's rows. When no table comes
  // back, the call ends with nothing written and no exception.
  WireTable *params = SimCallEmptyTable(call, "PARAMS");
  if (params == nullptr)
    return;
  // One PARAMS row is appended for each interface row, in the order SimRepositoryInterface
  // returned them, and its fields are set by name through the table's layout.
  for (const SimInterfaceRow &r : rows) {
    char *row = SimTableAppend(*params);
    const WireLayout &l = params->layout;
    SimValueSetText(l, row, "PARAMCLASS", r.paramclass);
    SimValueSetText(l, row, "PARAMETER", r.parameter);
    SimValueSetText(l, row, "TABNAME", r.tabname);
    SimValueSetText(l, row, "FIELDNAME", r.fieldname);
    SimValueSetText(l, row, "EXID", r.exid);
    // POSITION, OFFSET, INTLENGTH and DECIMALS are the INT4 fields of RFC_FUNINT, so they are
    // written as integers rather than as text.
    SimValueSetInt(l, row, "POSITION", r.position);
    SimValueSetInt(l, row, "OFFSET", r.offset);
    SimValueSetInt(l, row, "INTLENGTH", r.intlength);
    SimValueSetInt(l, row, "DECIMALS", r.decimals);
    SimValueSetText(l, row, "DEFAULT", r.defaultValue);
    SimValueSetText(l, row, "PARAMTEXT", r.text);
    // Releases after 3 carry OPTIONAL: the simulated system marks an import
    // with a default, which a caller need not give.
    SimValueSetText(l, row, "OPTIONAL", r.paramclass == "I" && !r.defaultValue.empty() ? "X" : "");
  }
}

// RFC_GET_STRUCTURE_DEFINITION -----------------------------------------------

void structureDefinition(SimCall &call) {
  // TABNAME is upper-cased like FUNCNAME. This module has no language import, so the field texts
  // always come in the logon language.
  std::string name = SimUpper(SimCallImportText(call, "TABNAME"));
  std::vector<SimFieldInfo> fields;
  uint32_t length = 0;
  // An empty name and a name the dictionary cannot resolve both raise TABLE_NOT_ACTIVE. On
  // success, length receives the structure's row length, which is exported as TABLENGTH.
  if (name.empty() || !SimDictionaryFields(*call.db, name, call.logon.language, &fields, &length)) {
    SimCallRaise(call, "TABLE_NOT_ACTIVE", "Table " + name + " is not active in the dictionary");
    return;
  }
  // TABLENGTH is set before FIELDS is emptied, so it is exported even when no FIELDS table comes
  // back.
  SimCallSetExportInt(call, "TABLENGTH", "", length);
  WireTable *table = SimCallEmptyTable(call, "FIELDS");
  if (table == nullptr)
    return;
  // Each row repeats the upper-cased table name. EXID carries the field's inttype, the same letter
  // that DDIF_FIELDINFO_GET reports as INTTYPE.
  for (const SimFieldInfo &f : fields) {
    char *row = SimTableAppend(*table);
    const WireLayout &l = table->layout;
    SimValueSetText(l, row, "TABNAME", name);
    SimValueSetText(l, row, "FIELDNAME", f.name);
    SimValueSetInt(l, row, "POSITION", f.position);
    SimValueSetInt(l, row, "OFFSET", f.offset);
    SimValueSetInt(l, row, "INTLENGTH", f.intlength);
    SimValueSetInt(l, row, "DECIMALS", f.decimals);
    SimValueSetText(l, row, "EXID", f.inttype);
  }
}

// DDIF_FIELDINFO_GET ---------------------------------------------------------

void fieldInfo(SimCall &call) {
  // All three imports are upper-cased. An empty LANGU falls back to the logon language, as in
  // functionInterface.
  std::string name = SimUpper(SimCallImportText(call, "TABNAME"));
  std::string field = SimUpper(SimCallImportText(call, "FIELDNAME"));
  std::string language = SimUpper(SimCallImportText(call, "LANGU"));
  if (language.empty())
    language = call.logon.language;
  std::vector<SimFieldInfo> fields;
  uint32_t length = 0;
  // NOT_FOUND serves both a missing table and, below, a missing field; only the message tells them
  // apart.
  if (name.empty() || !SimDictionaryFields(*call.db, name, language, &fields, &length)) {
    SimCallRaise(call, "NOT_FOUND", "Table " + name + " not found in the dictionary");
    return;
  }
  // A non-empty FIELDNAME narrows the list to that one field; an empty one keeps every field. The
  // comparison is exact against the upper-cased import, so TABNAME sflight with FIELDNAME carrid
  // looks for CARRID in SFLIGHT.
  if (!field.empty()) {
    auto it = std::find_if(fields.begin(), fields.end(),
                           [&](const SimFieldInfo &f) { return f.name == field; });
    if (it == fields.end()) {
      SimCallRaise(call, "NOT_FOUND", "Field " + name + "-" + field + " not found");
      return;
    }
    // find_if stops at the first field with that name. The vector is replaced by a one-element
    // list built from a copy of it.
    fields = {*it};
  }
  WireTable *table = SimCallEmptyTable(call, "DFIES_TAB");
  if (table == nullptr)
    return;
  for (const SimFieldInfo &f : fields) {
    char *row = SimTableAppend(*table);
    const WireLayout &l = table->layout;
    SimValueSetText(l, row, "TABNAME", name);
    SimValueSetText(l, row, "FIELDNAME", f.name);
    // LANGU reports the language actually used after the fallback, not necessarily the one the
    // caller gave.
    SimValueSetText(l, row, "LANGU", language);
    SimValueSetInt(l, row, "POSITION", f.position);
    SimValueSetInt(l, row, "OFFSET", f.offset);
    // LFIELDNAME repeats the short name, and OUTPUTLEN below repeats LENG. DFIES fields not set
    // here, such as DOMNAME, ROLLNAME and CHECKTABLE, keep whatever the appended row holds.
    SimValueSetText(l, row, "LFIELDNAME", f.name);
    SimValueSetInt(l, row, "LENG", f.leng);
    SimValueSetInt(l, row, "INTLEN", f.intlength);
    SimValueSetInt(l, row, "OUTPUTLEN", f.leng);
    SimValueSetInt(l, row, "DECIMALS", f.decimals);
    SimValueSetText(l, row, "DATATYPE", f.datatype);
    SimValueSetText(l, row, "INTTYPE", f.inttype);
    SimValueSetText(l, row, "REPTEXT", f.reptext);
    SimValueSetText(l, row, "SCRTEXT_S", f.scrtextS);
    SimValueSetText(l, row, "SCRTEXT_M", f.scrtextM);
    SimValueSetText(l, row, "SCRTEXT_L", f.scrtextL);
    // KEYFLAG is "X" for a key field and blank otherwise.
    SimValueSetText(l, row, "KEYFLAG", f.key ? "X" : "");
    SimValueSetText(l, row, "FIELDTEXT", f.fieldtext);
  }
}

// RFCPING takes and returns nothing. A call that reaches the handler simply succeeds, which lets a
// client check its connection and logon.
void ping(SimCall &) {}

// RFC_FUNINT, the row of RFC_GET_FUNCTION_INTERFACE's PARAMS. Releases
// after 3 append OPTIONAL to the eleven fields the library reads (the
// RFC_FUNINT rows of oisee/open-rfc-go's decoder end in that 1-character
// field after the "stable prefix" it reads); release 3 has none.
std::vector<SimFieldDef> funintFields(bool release3) {
  // Under release 3, table and field names have at most 10 characters; later releases allow 30.
  // Only TABNAME and FIELDNAME follow this switch, while PARAMETER stays at 30 in both.
  uint32_t name = release3 ? 10 : 30;
  // Each entry gives name, dictionary type, length, decimals, and English and German text. The
  // eleven fields are listed in row order.
  std::vector<SimFieldDef> fields = {{"PARAMCLASS", "CHAR", 1, 0, "Parameter class", "Parameterart"},
      {"PARAMETER", "CHAR", 30, 0, "Parameter name", "Parametername"},
      {"TABNAME", "CHAR", name, 0, "Table name", "Tabellenname"},
      {"FIELDNAME", "CHAR", name, 0, "Field name", "Feldname"},
      {"EXID", "CHAR", 1, 0, "ABAP data type", "ABAP-Datentyp"},
      {"POSITION", "INT4", 10, 0, "Position of the parameter",
       "Position des Parameters"},
      {"OFFSET", "INT4", 10, 0, "Offset of the parameter", "Offset des Parameters"},
      {"INTLENGTH", "INT4", 10, 0, "Internal length in bytes", "Interne Länge in Bytes"},
      {"DECIMALS", "INT4", 10, 0, "Number of decimal places", "Anzahl der Dezimalstellen"},
      {"DEFAULT", "CHAR", 21, 0, "Default value", "Vorschlagswert"},
      {"PARAMTEXT", "CHAR", 79, 0, "Short text of the parameter",
       "Kurztext des Parameters"}};
  // OPTIONAL is appended after the eleven shared fields, so those fields keep the same order in
  // both releases.
  if (!release3)
    fields.push_back({"OPTIONAL", "CHAR", 1, 0, "Optional parameter", "Optionaler Parameter"});
  return fields;
}

} // namespace

// This defines every structure that the metadata modules' parameters refer to. The && chain stops
// at the first definition that fails; later structures are then not defined, and error holds what
// the failing call reported.
bool SimMetadataSeedDictionary(SimDb &db, bool release3, std::string *error) {
  // Release 3 names tables and fields with at most 10 characters.
  uint32_t name = release3 ? 10 : 30;
  // RFC_FIELDS is the row type of RFC_GET_STRUCTURE_DEFINITION's FIELDS. Its TABNAME and FIELDNAME
  // widths follow the release, as do RFC_FUNINT's and DD02L-TABNAME's, whereas RFCSI, DFIES and
  // SYST are the same in every release.
  return SimDictionaryDefine(
             db, "RFC_FIELDS", false,
             {{"TABNAME", "CHAR", name, 0, "Table name", "Tabellenname"},
              {"FIELDNAME", "CHAR", name, 0, "Field name", "Feldname"},
              {"POSITION", "INT4", 10, 0, "Position of the field in the table",
               "Position des Feldes in der Tabelle"},
              {"OFFSET", "INT4", 10, 0, "Offset of the field", "Offset des Feldes"},
              {"INTLENGTH", "INT4", 10, 0, "Internal length in bytes", "Interne Länge in Bytes"},
              {"DECIMALS", "INT4", 10, 0, "Number of decimal places", "Anzahl der Dezimalstellen"},
              {"EXID", "CHAR", 1, 0, "ABAP data type", "ABAP-Datentyp"}},
             error) &&
         SimDictionaryDefine(db, "RFC_FUNINT", false, funintFields(release3), error) &&
         SimDictionaryDefine(
             db, "RFCSI", false,
             {{"RFCPROTO", "CHAR", 3, 0, "RFC protocol version", "RFC-Protokollversion"},
              {"RFCCHARTYP", "CHAR", 4, 0, "Character set", "Zeichensatz"},
              {"RFCINTTYP", "CHAR", 3, 0, "Integer format", "Ganzzahlformat"},
              {"RFCFLOTYP", "CHAR", 3, 0, "Floating point format", "Gleitpunktformat"},
              {"RFCDEST", "CHAR", 32, 0, "Logical destination", "Logische Destination"},
              {"RFCHOST", "CHAR", 8, 0, "Host name", "Rechnername"},
              {"RFCSYSID", "CHAR", 8, 0, "System ID", "Systemname"},
              {"RFCDATABS", "CHAR", 8, 0, "Database name", "Datenbankname"},
              {"RFCDBHOST", "CHAR", 32, 0, "Database host", "Datenbankrechner"},
              {"RFCDBSYS", "CHAR", 10, 0, "Database system", "Datenbanksystem"},
              {"RFCSAPRL", "CHAR", 4, 0, "R/3 release", "R/3-Release"},
              {"RFCMACH", "CHAR", 5, 0, "Machine ID", "Maschinen-ID"},
              {"RFCOPSYS", "CHAR", 10, 0, "Operating system", "Betriebssystem"},
              {"RFCTZONE", "CHAR", 6, 0, "Time zone difference from UTC",
               "Zeitzonendifferenz zu UTC"},
              {"RFCDAYST", "CHAR", 1, 0, "Daylight saving time", "Sommerzeit"},
              {"RFCIPADDR", "CHAR", 15, 0, "IP address", "IP-Adresse"},
              {"RFCKERNRL", "CHAR", 4, 0, "Kernel release", "Kernel-Release"},
              {"RFCHOST2", "CHAR", 32, 0, "Host name, long", "Rechnername, lang"},
              {"RFCSI_RESV", "CHAR", 12, 0, "Reserved", "Reserviert"}},
             error) &&
         // DFIES in R/3's field order, FIELDTEXT before REPTEXT, up to
         // LFIELDNAME: the fields after it (LTRFLDDIS, BIDICTRLC and later)
         // came with releases after 4.6C. The order and lengths are those of
         // the DFIES rows that an ADT-over-RFC stand-in sends (DFIES_LAYOUT
         // beside oisee/open-rfc-go's RFC_FUNINT decoder).
         SimDictionaryDefine(
             db, "DFIES", false,
             {{"TABNAME", "CHAR", 30, 0, "Table name", "Tabellenname"},
              {"FIELDNAME", "CHAR", 30, 0, "Field name", "Feldname"},
              {"LANGU", "LANG", 1, 0, "Language key", "Sprachenschlüssel"},
              {"POSITION", "NUMC", 4, 0, "Position of the field in the table",
               "Position des Feldes in der Tabelle"},
              {"OFFSET", "NUMC", 6, 0, "Offset of the field", "Offset des Feldes"},
              {"DOMNAME", "CHAR", 30, 0, "Domain name", "Domänenname"},
              {"ROLLNAME", "CHAR", 30, 0, "Data element", "Datenelement"},
              {"CHECKTABLE", "CHAR", 30, 0, "Check table", "Prüftabelle"},
              {"LENG", "NUMC", 6, 0, "Length in characters", "Länge in Zeichen"},
              {"INTLEN", "NUMC", 6, 0, "Internal length in bytes", "Interne Länge in Bytes"},
              {"OUTPUTLEN", "NUMC", 6, 0, "Output length", "Ausgabelänge"},
              {"DECIMALS", "NUMC", 6, 0, "Number of decimal places", "Anzahl der Dezimalstellen"},
              {"DATATYPE", "CHAR", 4, 0, "Dictionary data type", "Datentyp im Dictionary"},
              {"INTTYPE", "CHAR", 1, 0, "ABAP data type", "ABAP-Datentyp"},
              {"REFTABLE", "CHAR", 30, 0, "Table of the reference field",
               "Tabelle des Referenzfeldes"},
              {"REFFIELD", "CHAR", 30, 0, "Reference field for currency and quantity",
               "Referenzfeld für Währung und Menge"},
              {"PRECFIELD", "CHAR", 30, 0, "Name of the included table", "Name der Include-Tabelle"},
              {"AUTHORID", "CHAR", 3, 0, "Authorization class", "Berechtigungsklasse"},
              {"MEMORYID", "CHAR", 20, 0, "Set/get parameter ID", "Set/Get-Parameter-ID"},
              {"LOGFLAG", "CHAR", 1, 0, "Change document", "Änderungsbeleg"},
              {"MASK", "CHAR", 20, 0, "Template of the output", "Ausgabeschablone"},
              {"MASKLEN", "NUMC", 4, 0, "Length of the template", "Länge der Schablone"},
              {"CONVEXIT", "CHAR", 5, 0, "Conversion routine", "Konvertierungsroutine"},
              {"HEADLEN", "NUMC", 2, 0, "Length of the heading", "Länge der Überschrift"},
              {"SCRLEN1", "NUMC", 2, 0, "Length of the short label", "Länge des kurzen Bezeichners"},
              {"SCRLEN2", "NUMC", 2, 0, "Length of the medium label",
               "Länge des mittleren Bezeichners"},
              {"SCRLEN3", "NUMC", 2, 0, "Length of the long label", "Länge des langen Bezeichners"},
              {"FIELDTEXT", "CHAR", 60, 0, "Short description", "Kurzbeschreibung"},
              {"REPTEXT", "CHAR", 55, 0, "Heading", "Überschrift"},
              {"SCRTEXT_S", "CHAR", 10, 0, "Short field label", "Feldbezeichner kurz"},
              {"SCRTEXT_M", "CHAR", 20, 0, "Medium field label", "Feldbezeichner mittel"},
              {"SCRTEXT_L", "CHAR", 40, 0, "Long field label", "Feldbezeichner lang"},
              {"KEYFLAG", "CHAR", 1, 0, "Key field", "Schlüsselfeld"},
              {"LOWERCASE", "CHAR", 1, 0, "Lower case allowed", "Kleinbuchstaben erlaubt"},
              {"MAC", "CHAR", 1, 0, "Search help attached", "Suchhilfe vorhanden"},
              {"GENKEY", "CHAR", 1, 0, "Key field of a generated view", "Schlüssel einer generierten Sicht"},
              {"NOFORKEY", "CHAR", 1, 0, "No foreign key", "Kein Fremdschlüssel"},
              {"VALEXI", "CHAR", 1, 0, "Fixed values exist", "Festwerte vorhanden"},
              {"NOAUTHCH", "CHAR", 1, 0, "No authorization check", "Keine Berechtigungsprüfung"},
              {"SIGN", "CHAR", 1, 0, "Sign allowed", "Vorzeichen erlaubt"},
              {"DYNPFLD", "CHAR", 1, 0, "Field on screens", "Feld auf Dynpros"},
              {"F4AVAILABL", "CHAR", 1, 0, "Input help available", "Eingabehilfe vorhanden"},
              {"COMPTYPE", "CHAR", 1, 0, "Component type", "Komponententyp"},
              {"LFIELDNAME", "CHAR", 132, 0, "Long field name", "Langer Feldname"}},
             error) &&
         SimDictionaryDefine(
             db, "SYST", false,
             {{"MANDT", "CLNT", 3, 0, "Client", "Mandant"},
              {"UNAME", "CHAR", 12, 0, "User name", "Benutzername"},
              {"LANGU", "LANG", 1, 0, "Language key", "Sprachenschlüssel"},
              {"DATUM", "DATS", 8, 0, "Date", "Datum"},
              {"UZEIT", "TIMS", 6, 0, "Time", "Uhrzeit"},
              {"SUBRC", "INT4", 10, 0, "Return code", "Rückgabewert"},
              {"INDEX", "INT4", 10, 0, "Loop index", "Schleifenindex"},
              {"TABIX", "INT4", 10, 0, "Row of an internal table", "Zeile einer internen Tabelle"},
              {"DBCNT", "INT4", 10, 0, "Rows processed", "Verarbeitete Zeilen"},
              {"LISEL", "CHAR", 255, 0, "Text line", "Textzeile"},
              {"SYSID", "CHAR", 8, 0, "System ID", "Systemname"},
              {"SAPRL", "CHAR", 4, 0, "R/3 release", "R/3-Release"}},
             error) &&
         SimDictionaryDefine(db, "SONV", false, {{"FLAG", "CHAR", 1, 0, "Flag", "Kennzeichen"}},
                             error) &&
         SimDictionaryDefine(
             db, "RS38L", false,
             {{"NAME", "CHAR", 30, 0, "Function module name", "Name des Funktionsbausteins"}},
             error) &&
         SimDictionaryDefine(db, "DD02L", false,
                             {{"TABNAME", "CHAR", name, 0, "Table name", "Tabellenname"}}, error);
}

// This appends the five metadata modules as name, handler and parameter list. Each parameter gives
// a kind ('I' import, 'E' export, 'T' table, 'X' exception), a name, a dictionary reference, a
// default, and English and German texts. Exceptions carry no reference.
void SimMetadataAddFunctions(std::vector<SimFunctionDef> *defs) {
  // RFCPING has an empty parameter list.
  defs->push_back({"RFCPING", ping, {}});
  // The counts refer to SYST-INDEX, an INT4 field; RFCSI_EXPORT refers to the whole RFCSI
  // structure; and the login flag refers to SONV-FLAG. All three are defined in
  // SimMetadataSeedDictionary.
  defs->push_back(
      {"RFC_SYSTEM_INFO",
       systemInfo,
       {{'E', "CURRENT_RESOURCES", "SYST-INDEX", nullptr, "Currently free resources",
         "Derzeit freie Ressourcen"},
        {'E', "MAXIMAL_RESOURCES", "SYST-INDEX", nullptr, "Maximal resources",
         "Maximale Ressourcen"},
        {'E', "RECOMMENDED_DELAY", "SYST-INDEX", nullptr, "Recommended delay",
         "Empfohlene Verzögerung"},
        {'E', "RFCSI_EXPORT", "RFCSI", nullptr, "System information", "Systeminformation"},
        {'E', "RFC_LOGIN_COMPLETE", "SONV-FLAG", nullptr, "Logon complete",
         "Anmeldung vollständig"}}});
  // The SY-LANGU default of LANGUAGE mirrors the handler's fallback to the logon language.
  // FU_NOT_FOUND is the exception that functionInterface raises.
  defs->push_back(
      {"RFC_GET_FUNCTION_INTERFACE",
       functionInterface,
       {{'I', "FUNCNAME", "RS38L-NAME", nullptr, "Name of the function module",
         "Name des Funktionsbausteins"},
        {'I', "LANGUAGE", "SYST-LANGU", "SY-LANGU", "Language of the parameter texts",
         "Sprache der Parametertexte"},
        {'T', "PARAMS", "RFC_FUNINT", nullptr, "Parameters of the interface",
         "Parameter der Schnittstelle"},
        {'X', "FU_NOT_FOUND", nullptr, nullptr, "Function module not found",
         "Funktionsbaustein nicht gefunden"},
        {'X', "NAMETAB_FAULT", nullptr, nullptr, "Error in the nametab",
         "Fehler im Nametab"}}});
  // TABNAME refers to DD02L-TABNAME, whose width is 10 or 30 depending on the release. TABLENGTH
  // and FIELDS are filled by structureDefinition, and TABLE_NOT_ACTIVE is the exception it raises.
  defs->push_back(
      {"RFC_GET_STRUCTURE_DEFINITION",
       structureDefinition,
       {{'I', "TABNAME", "DD02L-TABNAME", nullptr, "Name of the table or structure",
         "Name der Tabelle oder Struktur"},
        {'E', "TABLENGTH", "SYST-INDEX", nullptr, "Length of a row", "Länge einer Zeile"},
        {'T', "FIELDS", "RFC_FIELDS", nullptr, "Fields of the structure",
         "Felder der Struktur"},
        {'X', "TABLE_NOT_ACTIVE", nullptr, nullptr, "Table is not active",
         "Tabelle ist nicht aktiv"}}});
  // An empty FIELDNAME returns every field, and LANGU defaults to SY-LANGU. NOT_FOUND is raised by
  // fieldInfo for both an unknown table and an unknown field.
  defs->push_back(
      {"DDIF_FIELDINFO_GET",
       fieldInfo,
       {{'I', "TABNAME", "DFIES-TABNAME", nullptr, "Name of the table or structure",
         "Name der Tabelle oder Struktur"},
        {'I', "FIELDNAME", "DFIES-FIELDNAME", nullptr, "Field name (all fields when empty)",
         "Feldname (alle Felder wenn leer)"},
        {'I', "LANGU", "SYST-LANGU", "SY-LANGU", "Language of the texts", "Sprache der Texte"},
        {'T', "DFIES_TAB", "DFIES", nullptr, "Field descriptions", "Feldbeschreibungen"},
        {'X', "NOT_FOUND", nullptr, nullptr, "Table or field not found",
         "Tabelle oder Feld nicht gefunden"},
        {'X', "INTERNAL_ERROR", nullptr, nullptr, "Internal error", "Interner Fehler"}}});
}
