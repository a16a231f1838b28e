// The demo area: R/3's connection tests STFC_CONNECTION and STFC_STRUCTURE
// with the structure RFCTEST, which holds one field of every type, and
// Z_RAISE_EXCEPTION, which ends with an ABAP exception and its message.
#include "sim/engine/areas.h"
#include "sim/engine/call.h"
#include "sim/engine/dictionary.h"
#include "sim/engine/repository.h"
#include "sim/engine/text.h"

#include <cstring>

namespace {

// "SAP R/3 Rel. 46C   Sysid: SIM   Logon_Data: 800/DEMO/E"
std::string systemText(const SimCall &call) {
  return "SAP R/3 Rel. " + call.logon.release + "   Sysid: " + call.logon.sysid +
         "   Logon_Data: " + call.logon.client + "/" + call.logon.user + "/" +
         call.logon.language;
}

void stfcConnection(SimCall &call) {
  SimCallSetExportText(call, "ECHOTEXT", "", SimCallImportText(call, "REQUTEXT"));
  SimCallSetExportText(call, "RESPTEXT", "", systemText(call));
}

// ECHOSTRUCT returns IMPORTSTRUCT; RFCTABLE comes back with its rows and one
// copy of IMPORTSTRUCT appended; RESPTEXT tells how many rows arrived.
void stfcStructure(SimCall &call) {
  WireValue *in = SimCallImport(call, "IMPORTSTRUCT");
  WireValue *echo = SimCallExport(call, "ECHOSTRUCT");
  WireTable *table = SimCallTable(call, "RFCTABLE");
  if (in == nullptr || echo == nullptr || table == nullptr)
    return;
  echo->bytes = in->bytes;
  uint32_t received = table->rowCount;
  char *row = SimTableAppend(*table);
  if (table->layout.length == in->bytes.size() && !in->bytes.empty())
    std::memcpy(row, in->bytes.data(), in->bytes.size());
  SimCallSetExportText(call, "RESPTEXT", "",
                       systemText(call) + "   " + std::to_string(received) + " rows received");
}

void raiseException(SimCall &call) {
  std::string exception = SimUpper(SimCallImportText(call, "EXCEPTION"));
  std::string message = SimCallImportText(call, "MESSAGE");
  if (message.empty())
    message = "Exception " + exception + " raised by " + call.function;
  SimCallRaise(call, exception, message);
}

} // namespace

bool SimDemoSeedDictionary(SimDb &db, bool, std::string *error) {
  return SimDictionaryDefine(
      db, "RFCTEST", false,
      {{"RFCFLOAT", "FLTP", 16, 0, "Floating point number", "Gleitpunktzahl"},
       {"RFCCHAR1", "CHAR", 1, 0, "Character field of length 1", "Zeichenfeld der Länge 1"},
       {"RFCINT2", "INT2", 5, 0, "2-byte integer", "2-Byte-Ganzzahl"},
       {"RFCINT1", "INT1", 3, 0, "1-byte integer", "1-Byte-Ganzzahl"},
       {"RFCCHAR4", "CHAR", 4, 0, "Character field of length 4", "Zeichenfeld der Länge 4"},
       {"RFCINT4", "INT4", 10, 0, "4-byte integer", "4-Byte-Ganzzahl"},
       {"RFCHEX3", "RAW", 3, 0, "Raw bytes of length 3", "Rohdaten der Länge 3"},
       {"RFCCHAR2", "CHAR", 2, 0, "Character field of length 2", "Zeichenfeld der Länge 2"},
       {"RFCTIME", "TIMS", 6, 0, "Time", "Uhrzeit"},
       {"RFCDATE", "DATS", 8, 0, "Date", "Datum"},
       {"RFCDATA1", "CHAR", 50, 0, "Character field of length 50", "Zeichenfeld der Länge 50"},
       {"RFCDATA2", "CHAR", 50, 0, "Character field of length 50", "Zeichenfeld der Länge 50"},
       {"RFCNUMC", "NUMC", 10, 0, "Numeric text of length 10", "Numerischer Text der Länge 10"},
       {"RFCPACKED", "DEC", 15, 2, "Packed number with 2 decimals",
        "Gepackte Zahl mit 2 Dezimalstellen"}},
      error);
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
        {'E', "RESPTEXT", "SYST-LISEL", nullptr, "System and rows received",
         "System und empfangene Zeilen"},
        {'T', "RFCTABLE", "RFCTEST", nullptr, "Rows sent, and IMPORTSTRUCT",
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
