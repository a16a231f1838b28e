// The BAPI service area: the end of a logical unit of work,
// BAPI_TRANSACTION_COMMIT and BAPI_TRANSACTION_ROLLBACK, and the structures
// that every BAPI shares: BAPIRET2 (a message of RETURN) and BAPIPAREX (a
// customer enhancement of EXTENSION_IN and EXTENSION_OUT).
//
// Interfaces as R/3 has them (stechno.net, functions
// BAPI_TRANSACTION_COMMIT and BAPI_TRANSACTION_ROLLBACK): the commit takes
// WAIT (BAPITA-WAIT, CHAR 1, optional) and both export RETURN (BAPIRET2).
// A commit whose work cannot be posted reports type E, message S& 101
// ("Posting could not be carried out" in the parameter's documentation).
// R/3 reports that only with WAIT set, since without it the update runs
// later; the simulated system posts at once and reports a failure either
// way, so that a failed commit is never taken for a kept one.
#include "sim/engine/areas.h"
#include "sim/engine/call.h"
#include "sim/engine/dictionary.h"
#include "sim/engine/luw.h"
#include "sim/engine/repository.h"

namespace {

void commitFailed(SimCall &call, const std::string &why) {
  const bool german = call.logon.language == "D";
  const std::string text =
      (german ? "Verbuchung konnte nicht ausgeführt werden: " : "Posting could not be carried out: ") +
      why;
  const struct {
    const char *field;
    std::string value;
  } fields[] = {{"TYPE", "E"}, {"ID", "S&"}, {"NUMBER", "101"}, {"MESSAGE", text},
                {"MESSAGE_V1", why}, {"SYSTEM", call.logon.sysid + "CLNT" + call.logon.client}};
  for (const auto &f : fields)
    SimCallSetExportText(call, "RETURN", f.field, f.value);
}

void transactionCommit(SimCall &call) {
  std::string why;
  if (!SimLuwCommit(call, &why))
    commitFailed(call, why);
}

void transactionRollback(SimCall &call) { SimLuwRollback(call); }

} // namespace

bool SimBapiSeedDictionary(SimDb &db, bool, std::string *error) {
  return SimDictionaryDefine(db, "BAPITA", false,
                             {{"WAIT", "CHAR", 1, 0, "Use the command COMMIT AND WAIT",
                               "Befehl COMMIT AND WAIT verwenden"}},
                             error) &&
         SimDictionaryDefine(
             db, "BAPIRET2", false,
             {{"TYPE", "CHAR", 1, 0, "Message type: S, E, W, I, A", "Nachrichtentyp: S, E, W, I, A"},
              {"ID", "CHAR", 20, 0, "Message class", "Nachrichtenklasse"},
              {"NUMBER", "NUMC", 3, 0, "Message number", "Nachrichtennummer"},
              {"MESSAGE", "CHAR", 220, 0, "Message text", "Nachrichtentext"},
              {"LOG_NO", "CHAR", 20, 0, "Application log: log number",
               "Anwendungs-Log: Protokollnummer"},
              {"LOG_MSG_NO", "NUMC", 6, 0, "Application log: message number",
               "Anwendungs-Log: Nachrichtennummer"},
              {"MESSAGE_V1", "CHAR", 50, 0, "Message variable 1", "Nachrichtenvariable 1"},
              {"MESSAGE_V2", "CHAR", 50, 0, "Message variable 2", "Nachrichtenvariable 2"},
              {"MESSAGE_V3", "CHAR", 50, 0, "Message variable 3", "Nachrichtenvariable 3"},
              {"MESSAGE_V4", "CHAR", 50, 0, "Message variable 4", "Nachrichtenvariable 4"},
              {"PARAMETER", "CHAR", 32, 0, "Parameter name", "Parametername"},
              {"ROW", "INT4", 10, 0, "Row in the parameter", "Zeile im Parameter"},
              {"FIELD", "CHAR", 30, 0, "Field in the parameter", "Feld im Parameter"},
              {"SYSTEM", "CHAR", 10, 0, "Logical system of the message",
               "Logisches System der Nachricht"}},
             error) &&
         // 990 bytes (stechno.net, EXTENSION_IN of BAPI_FLIGHT_GETLIST).
         SimDictionaryDefine(
             db, "BAPIPAREX", false,
             {{"STRUCTURE", "CHAR", 30, 0, "Name of the enhancement structure",
               "Name der Erweiterungsstruktur"},
              {"VALUEPART1", "CHAR", 240, 0, "Data part 1", "Datenteil 1"},
              {"VALUEPART2", "CHAR", 240, 0, "Data part 2", "Datenteil 2"},
              {"VALUEPART3", "CHAR", 240, 0, "Data part 3", "Datenteil 3"},
              {"VALUEPART4", "CHAR", 240, 0, "Data part 4", "Datenteil 4"}},
             error);
}

void SimBapiAddFunctions(std::vector<SimFunctionDef> *defs) {
  defs->push_back({"BAPI_TRANSACTION_COMMIT",
                   transactionCommit,
                   {{'I', "WAIT", "BAPITA-WAIT", "SPACE", "Use the command COMMIT AND WAIT",
                     "Befehl COMMIT AND WAIT verwenden"},
                    {'E', "RETURN", "BAPIRET2", nullptr, "Return messages", "Rückmeldungen"}}});
  defs->push_back({"BAPI_TRANSACTION_ROLLBACK",
                   transactionRollback,
                   {{'E', "RETURN", "BAPIRET2", nullptr, "Return messages", "Rückmeldungen"}}});
}
