// SimCall: access to a call's values and its outcome.
#include "sim/engine/call.h"

#include "sim/engine/value.h"
#include "wire/marshal.h"

namespace {

// Linear search that returns the first item with the name. The pointer lives inside the vector, so
// it stays valid only while the vector is not resized.
template <typename T> T *findByName(std::vector<T> &list, std::string_view name) {
  for (T &item : list)
    if (item.name == name)
      return &item;
  return nullptr;
}

} // namespace

WireValue *SimCallImport(SimCall &call, std::string_view name) {
  return findByName(call.imports, name);
}

WireValue *SimCallExport(SimCall &call, std::string_view name) {
  return findByName(call.exports, name);
}

WireTable *SimCallTable(SimCall &call, std::string_view name) {
  return findByName(call.tables, name);
}

std::string SimCallImportText(SimCall &call, std::string_view name) {
  WireValue *p = SimCallImport(call, name);
  // An unknown name gives "", and SimCallImportInt gives 0. So a handler cannot tell a missing
  // import from an empty one or a zero one.
  return p != nullptr ? SimValueText(p->layout, p->bytes.data(), "") : std::string();
}

int64_t SimCallImportInt(SimCall &call, std::string_view name) {
  WireValue *p = SimCallImport(call, name);
  return p != nullptr ? SimValueInt(p->layout, p->bytes.data(), "") : 0;
}

bool SimCallSetExportText(SimCall &call, std::string_view name, std::string_view field,
                          std::string_view text) {
  WireValue *p = SimCallExport(call, name);
  // Fails both for an unknown export and for a field that SimValueSetText refuses. The caller sees
  // only false.
  return p != nullptr && SimValueSetText(p->layout, &p->bytes[0], field, text);
}

bool SimCallSetExportInt(SimCall &call, std::string_view name, std::string_view field,
                         int64_t number) {
  WireValue *p = SimCallExport(call, name);
  return p != nullptr && SimValueSetInt(p->layout, &p->bytes[0], field, number);
}

WireTable *SimCallEmptyTable(SimCall &call, std::string_view name) {
  WireTable *table = SimCallTable(call, name);
  if (table != nullptr) {
    // Clears the count, the bytes and the trimmed flag together, because rows holds rowCount times
    // layout.length bytes.
    table->rowCount = 0;
    table->rows.clear();
    table->trimmed = false;
  }
  return table;
}

char *SimTableAppend(WireTable &table) {
  // The rows sit back to back in one byte buffer; the new row starts at the old end.
  size_t at = table.rows.size();
  // The resize may move the buffer, which is why a row pointer from an earlier append is no longer
  // valid.
  table.rows.resize(at + table.layout.length);
  ++table.rowCount;
  char *row = table.layout.length > 0 ? &table.rows[at] : &table.rows[0];
  // Fills the new bytes with the layout's initial values, so a handler sets only the fields it
  // needs.
  MarshalInitialLayout(table.layout, row, table.layout.length);
  return row;
}

char *SimTableRow(WireTable &table, uint32_t index) {
  if (index >= table.rowCount || table.layout.length == 0)
    return nullptr;
  // The offset is computed in size_t: index 70000 times a length of 70000 would overflow 32 bits.
  return &table.rows[size_t{index} * table.layout.length];
}

void SimCallRaise(SimCall &call, std::string_view exception, std::string_view message) {
  // Only exceptions in the interface's declared list reach the client as kWireException.
  for (const std::string &declared : call.exceptions) {
    if (declared == exception) {
      call.status = kWireException;
      call.key.assign(exception);
      call.message.assign(message);
      return;
    }
  }
  // An undeclared exception becomes a system exception through SimCallFail, and its name goes into
  // the message.
  SimCallFail(call, "RAISE_EXCEPTION",
              "Function module " + call.function + " raised the undeclared exception " +
                  std::string(exception));
}

// Overwrites any earlier outcome; the last call to SimCallRaise or SimCallFail decides the reply.
void SimCallFail(SimCall &call, std::string_view key, std::string_view message) {
  call.status = kWireSystemException;
  call.key.assign(key);
  call.message.assign(message);
}
