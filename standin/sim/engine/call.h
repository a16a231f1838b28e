// SimCall: one call of a function module inside the simulated system: the
// imports, exports and tables in the system's own layouts, and the outcome.
//
// The system fills imports from the request (by the receiving side's
// lengths, wire/marshal.h), starts exports and tables at their initial
// values, runs the handler, and replies with the exports and tables, or
// with the exception that the handler raised.
//
// The values are the wire's own records (WireValue, WireTable), so that the
// exports and tables go into the reply as they are.
//
// Owns: its values. The handler owns nothing beyond the call.
#ifndef VORTEL_SIM_ENGINE_CALL_H
#define VORTEL_SIM_ENGINE_CALL_H

#include "sim/engine/db.h"
#include "sim/engine/luw.h"
#include "wire/wire.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct SimReadCursors; // read_table/read_cursor.h

// Who is logged on, and to which system.
struct SimLogonInfo {
  std::string client;
  std::string user;
  std::string language; // "E" or "D"
  std::string release;  // "46C", "31I"
  std::string sysid;
};

struct SimCall {
  SimDb *db = nullptr;
  SimLogonInfo logon;
  // The connection's RFC_READ_TABLE positions, kept between its calls
  // (created by the first read); null when the call has no connection.
  std::shared_ptr<SimReadCursors> *readCursors = nullptr;
  // The session's uncommitted work (engine/luw.h); null when the call has
  // no session. callWork holds what this call wrote so far, inTransaction
  // whether the call's transaction is open.
  SimLuw *luw = nullptr;
  SimLuw callWork;
  bool inTransaction = false;
  std::string function;
  std::vector<WireValue> imports;
  std::vector<WireValue> exports;
  std::vector<WireTable> tables;
  std::vector<std::string> exceptions; // declared by the interface
  uint32_t status = kWireOk;
  std::string key;
  std::string message;
};

WireValue *SimCallImport(SimCall &call, std::string_view name);
WireValue *SimCallExport(SimCall &call, std::string_view name);
WireTable *SimCallTable(SimCall &call, std::string_view name);

// A scalar import as text without trailing blanks ("" when unknown).
std::string SimCallImportText(SimCall &call, std::string_view name);
// A scalar import read as a number (SimValueInt; 0 when unknown).
int64_t SimCallImportInt(SimCall &call, std::string_view name);

// Writes text into a scalar export or into a field of a structured one.
bool SimCallSetExportText(SimCall &call, std::string_view name, std::string_view field,
                          std::string_view text);
bool SimCallSetExportInt(SimCall &call, std::string_view name, std::string_view field,
                         int64_t number);

// The table name emptied, for a handler that fills it; null when unknown.
WireTable *SimCallEmptyTable(SimCall &call, std::string_view name);

// Appends a row with the initial values of the row layout; the pointer is
// valid until the next append.
char *SimTableAppend(WireTable &table);
// Row index (from 0) of the table; null outside.
char *SimTableRow(WireTable &table, uint32_t index);

// Ends the call with an ABAP exception declared by the interface; an
// exception it does not declare becomes the runtime error RAISE_EXCEPTION.
void SimCallRaise(SimCall &call, std::string_view exception, std::string_view message);

// R/3's runtime error for a failed database statement.
constexpr const char *kSimCallDbErrorKey = "DBIF_RSQL_SQL_ERROR";

// Ends the call with a system exception (a runtime error) of key.
void SimCallFail(SimCall &call, std::string_view key, std::string_view message);

#endif
