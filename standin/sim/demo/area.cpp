// The demo area: R/3's connection tests STFC_CONNECTION and STFC_STRUCTURE
// with the structure RFCTEST as R/3 has them; the simulated system's own
// Z_VORTEL_ALL_TYPES, which echoes the structure ZALLTYPES with a field
// of every type; and Z_RAISE_EXCEPTION, which ends with an ABAP exception
// and its message.
#include "sim/engine/areas.h"
#include "sim/engine/calendar.h"
#include "sim/engine/call.h"
#include "sim/engine/dictionary.h"
#include "sim/engine/repository.h"
#include "sim/engine/text.h"
#include "sim/engine/value.h"

#include <cstring>

namespace {

// RESPTEXT as R/3 writes it, e.g. "SAP R/3 Rel. 752   Sysid: NPL      Date:
// 20200223   Time: 231340   Logon_Data: 001/DEVELOPER/E" (STFC_CONNECTION
// in sapcli's documentation, jfilak/sapcli doc/commands/startrfc.md). The
// simulated system's own module leaves the clock out, so that its answer
// stays the same from one call to the next: "SAP R/3 Rel. 46C   Sysid: SIM
// Logon_Data: 800/DEMO/E".
std::string systemText(const SimCall &call, bool withClock) {
  std::string clock;
  if (withClock) {
    std::string date, time;
    SimNow(&date, &time);
    clock = "      Date: " + SimDateToday(*call.db) + "   Time: " + time;
  }
  return "SAP R/3 Rel. " + call.logon.release + "   Sysid: " + call.logon.sysid + clock +
         "   Logon_Data: " + call.logon.client + "/" + call.logon.user + "/" + call.logon.language;
}

void stfcConnection(SimCall &call) {
  SimCallSetExportText(call, "ECHOTEXT", "", SimCallImportText(call, "REQUTEXT"));
  SimCallSetExportText(call, "RESPTEXT", "", systemText(call, true));
}

// A float field of a row, read and written as the 8 bytes it holds.
double floatField(const WireLayout &layout, const char *row, const char *name) {
  WireField f;
  double number = 0;
  if (SimValueFind(layout, name, &f) && f.length == sizeof number)
    std::memcpy(&number, row + f.offset, sizeof number);
  return number;
}

void setFloatField(const WireLayout &layout, char *row, const char *name, double number) {
  WireField f;
  if (SimValueFind(layout, name, &f) && f.length == sizeof number)
    std::memcpy(row + f.offset, &number, sizeof number);
}

// The integer fields of RFCTEST with their ranges: R/3 adds 1 to each, and
// a sum outside the field's range ends the program with a runtime error.
const struct {
  const char *name;
  int64_t max;
} kRfcTestIntegers[] = {{"RFCINT1", 255}, {"RFCINT2", 32767}, {"RFCINT4", 2147483647}};

// The row that R/3's STFC_STRUCTURE appends to RFCTABLE, derived from
// IMPORTSTRUCT: numbers + 1, RFCCHAR1 'X', RFCCHAR2 'YZ', RFCHEX3 F1F2F3,
// RFCDATE today, RFCCHAR4 the system ID, RFCTIME the time, RFCDATA1 and
// RFCDATA2 unchanged (SAP/PyRFC tests/test_function_group_stfc.py,
// test_STFC_STRUCTURE). false after a runtime error.
bool appendDerivedRow(SimCall &call, const WireValue &in, WireTable &table) {
  const WireLayout &l = table.layout;
  if (l.length != in.bytes.size())
    return true;
  char *row = SimTableAppend(table);
  std::memcpy(row, in.bytes.data(), in.bytes.size());
  for (const auto &field : kRfcTestIntegers) {
    int64_t next = SimValueInt(l, row, field.name) + 1;
    if (next > field.max) {
      SimCallFail(call, "COMPUTE_INT_PLUS_OVERFLOW",
                  std::string("Overflow adding 1 to IMPORTSTRUCT-") + field.name);
      return false;
    }
    SimValueSetInt(l, row, field.name, next);
  }
  setFloatField(l, row, "RFCFLOAT", floatField(l, row, "RFCFLOAT") + 1);
  std::string date, time;
  SimNow(&date, &time);
  date = SimDateToday(*call.db);
  const struct {
    const char *field;
    std::string text;
  } texts[] = {{"RFCCHAR1", "X"}, {"RFCCHAR2", "YZ"}, {"RFCDATE", date},
               {"RFCTIME", time}, {"RFCCHAR4", call.logon.sysid}};
  for (const auto &t : texts)
    SimValueSetText(l, row, t.field, t.text);
  WireField hex;
  if (SimValueFind(l, "RFCHEX3", &hex) && hex.length == 3)
    std::memcpy(row + hex.offset, "\xF1\xF2\xF3", 3);
  return true;
}

// ECHOSTRUCT takes IMPORTSTRUCT, for both structure modules; false when the
// interface lacks IMPORTSTRUCT, ECHOSTRUCT or RFCTABLE.
bool echoImport(SimCall &call, WireValue **in, WireTable **table) {
  *in = SimCallImport(call, "IMPORTSTRUCT");
  WireValue *echo = SimCallExport(call, "ECHOSTRUCT");
  *table = SimCallTable(call, "RFCTABLE");
  if (*in == nullptr || echo == nullptr || *table == nullptr)
    return false;
  echo->bytes = (*in)->bytes;
  return true;
}

// ECHOSTRUCT returns IMPORTSTRUCT; RFCTABLE comes back with its rows and the
// derived row appended; RESPTEXT names the system as STFC_CONNECTION does.
void stfcStructure(SimCall &call) {
  WireValue *in = nullptr;
  WireTable *table = nullptr;
  if (echoImport(call, &in, &table) && appendDerivedRow(call, *in, *table))
    SimCallSetExportText(call, "RESPTEXT", "", systemText(call, true));
}

// The simulated system's own round trip of every type: ECHOSTRUCT returns
// IMPORTSTRUCT unchanged, RFCTABLE comes back with its rows and IMPORTSTRUCT
// appended, and RESPTEXT tells how many rows arrived.
void echoAllTypes(SimCall &call) {
  WireValue *in = nullptr;
  WireTable *table = nullptr;
  if (!echoImport(call, &in, &table))
    return;
  uint32_t received = table->rowCount;
  if (table->layout.length == in->bytes.size() && !in->bytes.empty())
    std::memcpy(SimTableAppend(*table), in->bytes.data(), in->bytes.size());
  SimCallSetExportText(call, "RESPTEXT", "",
                       systemText(call, false) + "   " + std::to_string(received) +
                           " rows received");
}

void raiseException(SimCall &call) {
  std::string exception = SimUpper(SimCallImportText(call, "EXCEPTION"));
  std::string message = SimCallImportText(call, "MESSAGE");
  if (message.empty())
    message = "Exception " + exception + " raised by " + call.function;
  SimCallRaise(call, exception, message);
}

// RFCTEST as R/3 has it: 12 fields, 144 bytes, RFCFLOAT with 16 decimals
// (SAP/PyRFC tests/data/func_desc_STFC_STRUCTURE.py, the non-Unicode
// lengths and offsets; the field texts as an R/3 system reports them in a
// public test of SAP's RFC tools).
std::vector<SimFieldDef> rfcTestFields() {
  return {{"RFCFLOAT", "FLTP", 16, 16, "Float field", "Gleitpunktfeld"},
          {"RFCCHAR1", "CHAR", 1, 0, "Character field of length 1", "Zeichenfeld der Länge 1"},
          {"RFCINT2", "INT2", 5, 0, "INT2 field", "INT2-Feld"},
          {"RFCINT1", "INT1", 3, 0, "INT1 field", "INT1-Feld"},
          {"RFCCHAR4", "CHAR", 4, 0, "Character field of length 4", "Zeichenfeld der Länge 4"},
          {"RFCINT4", "INT4", 10, 0, "INT4 field", "INT4-Feld"},
          {"RFCHEX3", "RAW", 3, 0, "HEX field of length 3", "HEX-Feld der Länge 3"},
          {"RFCCHAR2", "CHAR", 2, 0, "Character field of length 2", "Zeichenfeld der Länge 2"},
          {"RFCTIME", "TIMS", 6, 0, "Time field", "Zeitfeld"},
          {"RFCDATE", "DATS", 8, 0, "Date field", "Datumsfeld"},
          {"RFCDATA1", "CHAR", 50, 0, "Comment", "Kommentar"},
          {"RFCDATA2", "CHAR", 50, 0, "Comment", "Kommentar"}};
}

// The simulated system's own structure with a field of every type: the
// fields of RFCTEST, numeric text and a packed number.
std::vector<SimFieldDef> allTypesFields() {
  std::vector<SimFieldDef> fields = rfcTestFields();
  fields.push_back(
      {"RFCNUMC", "NUMC", 10, 0, "Numeric text of length 10", "Numerischer Text der Länge 10"});
  fields.push_back({"RFCPACKED", "DEC", 15, 2, "Packed number with 2 decimals",
                    "Gepackte Zahl mit 2 Dezimalstellen"});
  return fields;
}

} // namespace

bool SimDemoSeedDictionary(SimDb &db, bool, std::string *error) {
  return SimDictionaryDefine(db, "RFCTEST", false, rfcTestFields(), error) &&
         SimDictionaryDefine(db, "ZALLTYPES", false, allTypesFields(), error);
}

void SimDemoAddFunctions(std::vector<SimFunctionDef> *defs) {
  defs->push_back({"STFC_CONNECTION",
                    stfcConnection,
                    {{'I', "REQUTEXT", "SYST-LISEL", nullptr, "Text to echo", "Zu spiegelnder Text"},
                     {'E', "ECHOTEXT", "SYST-LISEL", nullptr, "The text sent", "Der gesendete Text"},
                     {'E', "RESPTEXT", "SYST-LISEL", nullptr, "System, client and user",
                      "System, Mandant und Benutzer"}}});
  defs->push_back(
      {"STFC_STRUCTURE",
       stfcStructure,
       {{'I', "IMPORTSTRUCT", "RFCTEST", nullptr, "Structure to echo", "Zu spiegelnde Struktur"},
        {'E', "ECHOSTRUCT", "RFCTEST", nullptr, "The structure sent", "Die gesendete Struktur"},
        {'E', "RESPTEXT", "SYST-LISEL", nullptr, "Exporting response message",
         "Antworttext"},
        {'T', "RFCTABLE", "RFCTEST", nullptr, "Rows sent, and one derived from IMPORTSTRUCT",
         "Gesendete Zeilen und eine aus IMPORTSTRUCT abgeleitete"}}});
  defs->push_back(
      {"Z_VORTEL_ALL_TYPES",
       echoAllTypes,
       {{'I', "IMPORTSTRUCT", "ZALLTYPES", nullptr, "Structure to echo",
         "Zu spiegelnde Struktur"},
        {'E', "ECHOSTRUCT", "ZALLTYPES", nullptr, "The structure sent",
         "Die gesendete Struktur"},
        {'E', "RESPTEXT", "SYST-LISEL", nullptr, "System and rows received",
         "System und empfangene Zeilen"},
        {'T', "RFCTABLE", "ZALLTYPES", nullptr, "Rows sent, and IMPORTSTRUCT",
         "Gesendete Zeilen und IMPORTSTRUCT"}}});
  defs->push_back(
      {"Z_RAISE_EXCEPTION",
       raiseException,
       {{'I', "EXCEPTION", "DFIES-FIELDNAME", "'EXAMPLE'", "Exception to raise",
         "Auszulösende Ausnahme"},
        {'I', "MESSAGE", "SYST-LISEL", nullptr, "Message text of the exception",
         "Nachrichtentext der Ausnahme"},
        {'X', "EXAMPLE", nullptr, nullptr, "Example exception", "Beispielausnahme"},
        {'X', "OTHER", nullptr, nullptr, "Another exception", "Eine andere Ausnahme"}}});
}
