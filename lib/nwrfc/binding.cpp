// NwrfcBinding: the binding's operations over the NW RFC API.
#include "nwrfc/binding.h"

#include "nwrfc/api_error.h"
#include "nwrfc/api_table.h"
#include "nwrfc/value_convert.h"
#include "nwrfc_sdk/sap_text.h"
#include "rfc/call_lists.h"
#include "rfc/connection_string.h"
#include "rfc/itab.h"
#include "rfc/rfc_error.h"
#include "rfc/type_registry.h"
#include "wire/marshal.h"
#include "wire/wire.h"

#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace {

// The connection string's words as connection parameters; TRACE stays here.
// Values (the password among them) are wiped when the parameters go; a deque
// never moves them, so no copy is left behind unwiped.
struct Parameters {
  std::deque<std::u16string> names;
  std::deque<std::u16string> values;
  bool trace = false;

  ~Parameters() {
    for (std::u16string &v : values)
      std::fill(v.begin(), v.end(), u'\0');
  }
};

struct Connection {
  RFC_CONNECTION_HANDLE api = nullptr; // null: closed by the system, opened again when used
  bool trace = false;
  bool pending = false;
  std::string function;               // of the call whose results wait
  RFC_FUNCTION_HANDLE call = nullptr; // its function, null when it failed
  RFC_ERROR_INFO result{};            // how its invoke ended
  // The logon's parameters, kept to log on again after the system closed
  // the connection; wiped with the connection.
  Parameters parameters;
};

ConnectionTable<Connection> &connections() {
  static ConnectionTable<Connection> table;
  return table;
}

// The layout of a table's rows: its type handle's, or for untyped rows the
// API's row layout by the system's offsets.
bool rowLayoutOf(const RfcTable &t, const std::string &name, RFC_STRUCTURE_HANDLE row,
                 WireLayout *layout) {
  if (t.type != 0)
    return CallListLayout(t.type, ItLeng(t.itab), name, layout);
  return NwrfcRowLayout(row, ItLeng(t.itab), layout);
}

// The API's table parameter name of function. A name the function's
// description does not have as a table is refused, never skipped: SAP's
// library matches names in exact case, so a name in another case would
// otherwise lose its rows without a word.
bool tableOf(RFC_FUNCTION_HANDLE function, const std::string &name, RFC_TABLE_HANDLE *table) {
  RFC_ERROR_INFO info{};
  RFC_FUNCTION_DESC_HANDLE desc = NwrfcApi().RfcDescribeFunction(function, &info);
  if (desc == nullptr) {
    NwrfcApiErrorStore(info);
    return false;
  }
  RFC_PARAMETER_DESC p;
  std::u16string apiName = SapTextOf(name);
  if (NwrfcApi().RfcGetParameterDescByName(desc, apiName.c_str(), &p, &info) != RFC_OK ||
      p.type != RFCTYPE_TABLE) {
    RfcErrorStore(kRfcGroupProgram, "RFC_NOT_FOUND",
                  name + ": the function module has no table parameter of this name");
    return false;
  }
  if (NwrfcApi().RfcGetTable(function, apiName.c_str(), table, &info) != RFC_OK) {
    NwrfcApiErrorStore(info);
    return false;
  }
  return true;
}

// Moves each value of list into the function (put: the imports) or out of
// it (the exports).
bool moveValues(RFC_FUNCTION_HANDLE function, RfcParameter *list, bool put) {
  for (RfcParameter *p = list; p != nullptr && p->name != nullptr; ++p) {
    std::string name = CallListName(p->name, p->nameLength);
    WireLayout layout;
    if (!CallListLayout(p->type, p->length, name, &layout))
      return false;
    if (p->value == nullptr && p->length > 0) {
      RfcErrorStore(kRfcGroupProgram, kRfcKeyProgram,
                    name + (put ? ": no value" : ": no destination"));
      return false;
    }
    NwrfcPlace place{function, true, name, name};
    char *value = static_cast<char *>(p->value);
    if (put ? !NwrfcValuePut(place, layout, value, p->length)
            : !NwrfcValueGet(place, layout, value, p->length))
      return false;
  }
  return true;
}

bool putTables(RFC_FUNCTION_HANDLE function, RfcTable *list) {
  for (RfcTable *t = list; t != nullptr && t->name != nullptr; ++t) {
    if (!ItIsLive(t->itab))
      continue;
    std::string name = CallListName(t->name, t->nameLength);
    RFC_TABLE_HANDLE table;
    if (!tableOf(function, name, &table))
      return false;
    for (uint32_t i = 1; i <= ItFill(t->itab); ++i) {
      RFC_ERROR_INFO info{};
      RFC_STRUCTURE_HANDLE row = NwrfcApi().RfcAppendNewRow(table, &info);
      WireLayout layout;
      if (row == nullptr) {
        NwrfcApiErrorStore(info);
        return false;
      }
      if (!rowLayoutOf(*t, name, row, &layout) ||
          !NwrfcRowPut(row, name, layout, static_cast<const char *>(ItGetLine(t->itab, i)),
                       ItLeng(t->itab)))
        return false;
    }
  }
  return true;
}

// A result table replaces the rows of the caller's table of its name.
bool getTables(RFC_FUNCTION_HANDLE function, RfcTable *list) {
  for (RfcTable *t = list; t != nullptr && t->name != nullptr; ++t) {
    if (!ItIsLive(t->itab))
      continue;
    std::string name = CallListName(t->name, t->nameLength);
    RFC_TABLE_HANDLE table;
    RFC_ERROR_INFO info{};
    unsigned count = 0;
    if (!tableOf(function, name, &table))
      return false;
    if (NwrfcApi().RfcGetRowCount(table, &count, &info) != RFC_OK) {
      NwrfcApiErrorStore(info);
      return false;
    }
    ItFree(t->itab);
    for (unsigned i = 0; i < count; ++i) {
      RFC_STRUCTURE_HANDLE row = nullptr;
      if (NwrfcApi().RfcMoveTo(table, i, &info) != RFC_OK ||
          (row = NwrfcApi().RfcGetCurrentRow(table, &info)) == nullptr) {
        NwrfcApiErrorStore(info);
        return false;
      }
      WireLayout layout;
      void *line = ItAppLine(t->itab);
      if (line == nullptr) {
        RfcErrorStore(kRfcGroupProgram, kRfcKeyMemory, name + ": no memory for a row");
        return false;
      }
      if (!rowLayoutOf(*t, name, row, &layout) ||
          !NwrfcRowGet(row, name, layout, static_cast<char *>(line), ItLeng(t->itab)))
        return false;
    }
  }
  return true;
}

void endCall(Connection &c) {
  if (c.call != nullptr) {
    RFC_ERROR_INFO info{};
    NwrfcApi().RfcDestroyFunction(c.call, &info);
  }
  c.call = nullptr;
  c.pending = false;
  std::string().swap(c.function);
}

// The system's answer to a call of a function module it does not know, as
// it gives it when the module is called.
void notFound(RFC_ERROR_INFO *info, const std::string &function) {
  std::string key = "CALL_FUNCTION_NOT_FOUND";
  std::string message = "Function module \"" + function + "\" not found";
  info->code = RFC_ABAP_RUNTIME_FAILURE;
  info->group = ABAP_RUNTIME_FAILURE;
  std::u16string k = SapTextOf(key), m = SapTextOf(message);
  k.resize(std::min<size_t>(k.size(), 127));
  m.resize(std::min<size_t>(m.size(), 511));
  std::copy(k.begin(), k.end(), info->key);
  info->key[k.size()] = u'\0';
  std::copy(m.begin(), m.end(), info->message);
  info->message[m.size()] = u'\0';
}

// SAP's library answers RfcGetFunctionDesc for a module the system does not
// know with the ABAP exception FU_NOT_FOUND of the system's interface
// look-up (PyRFC's tests of an unknown function module).
bool isUnknownModule(const RFC_ERROR_INFO &info) {
  return info.code == RFC_ABAP_EXCEPTION &&
         NwrfcApiText(info.key, sizeof info.key / sizeof info.key[0]) == "FU_NOT_FOUND";
}

// SAP's library closes the connection after a call that ended with a
// runtime error or an ABAP message (RfcInvoke's documentation: only after
// RFC_OK and RFC_ABAP_EXCEPTION is the handle still open; PyRFC and
// node-rfc open a new connection then). The adapter closes its handle too
// and logs on again at the next use, so that a caller's connection goes on
// after such an error, as with the classic library.
bool closesConnection(RFC_RC code) {
  return code == RFC_ABAP_RUNTIME_FAILURE || code == RFC_ABAP_MESSAGE;
}

void closeApi(Connection &c) {
  if (c.api == nullptr)
    return;
  RFC_ERROR_INFO info{};
  NwrfcApi().RfcCloseConnection(c.api, &info);
  c.api = nullptr;
}

// Logs on with the connection's parameters; false with the error record set.
bool logOn(Connection &c) {
  std::vector<RFC_CONNECTION_PARAMETER> list;
  for (size_t i = 0; i < c.parameters.names.size(); ++i)
    list.push_back({c.parameters.names[i].c_str(), c.parameters.values[i].c_str()});
  RFC_ERROR_INFO info{};
  c.api = NwrfcApi().RfcOpenConnection(list.data(), static_cast<unsigned>(list.size()), &info);
  if (c.api == nullptr) {
    NwrfcApiErrorStore(info);
    return false;
  }
  return true;
}

int sendCall(RfcHandle handle, const char *function, RfcParameter *sending, RfcTable *tables) {
  Connection *c = connections().Find(handle);
  if (c == nullptr)
    return kRfcFailure;
  if (function == nullptr) {
    RfcErrorStore(kRfcGroupProgram, kRfcKeyProgram, "No function module name");
    return kRfcFailure;
  }
  if (c->pending) {
    RfcErrorStore(kRfcGroupProgram, kRfcKeyProgram,
                  "The call of " + c->function + " still waits for its answer");
    return kRfcFailure;
  }
  if (c->api == nullptr && !logOn(*c))
    return kRfcFailure;
  c->result = RFC_ERROR_INFO{};
  RFC_FUNCTION_DESC_HANDLE desc =
      NwrfcApi().RfcGetFunctionDesc(c->api, SapTextOf(function).c_str(), &c->result);
  if (desc == nullptr) {
    // The outcome is the call's: RfcReceive hands it on, as it would the
    // system's answer.
    if (isUnknownModule(c->result))
      notFound(&c->result, function);
    else if (closesConnection(c->result.code))
      closeApi(*c);
    c->pending = true;
    c->function = function;
    return kRfcOk;
  }
  c->call = NwrfcApi().RfcCreateFunction(desc, &c->result);
  if (c->call == nullptr) {
    NwrfcApiErrorStore(c->result);
    return kRfcFailure;
  }
  if (!moveValues(c->call, sending, true) || !putTables(c->call, tables)) {
    endCall(*c);
    return kRfcFailure;
  }
  if (NwrfcApi().RfcInvoke(c->api, c->call, &c->result) != RFC_OK &&
      closesConnection(c->result.code))
    closeApi(*c);
  c->pending = true;
  c->function = function;
  return kRfcOk;
}

int receiveReply(RfcHandle handle, RfcParameter *receiving, RfcTable *tables, char **exception) {
  Connection *c = connections().Find(handle);
  if (c == nullptr)
    return kRfcFailure;
  if (!c->pending) {
    RfcErrorStore(kRfcGroupProgram, kRfcKeyProgram, "No call waits for its answer");
    return kRfcFailure;
  }
  RFC_FUNCTION_HANDLE function = c->call;
  RFC_ERROR_INFO result = c->result;
  int outcome = kRfcOk;
  if (function == nullptr || result.code != RFC_OK) {
    NwrfcApiErrorStore(result);
    outcome = NwrfcApiErrorResult(result);
    if (outcome != kRfcFailure) {
      char *name =
          CallListException(NwrfcApiText(result.key, sizeof result.key / sizeof result.key[0]));
      if (exception != nullptr)
        *exception = name;
    }
  } else if (!getTables(function, tables) || !moveValues(function, receiving, false)) {
    outcome = kRfcFailure;
  }
  endCall(*c);
  return outcome;
}

// The adapter's own keys: TRACE is its trace; SIMDB (the simulated system's
// file) and TIMEOUT (the stand-in's wait for an answer) are checked as the
// classic library checks them and go to the stand-in of the API alone, never
// to SAP's library, which knows neither (its own timeouts are its own).
bool ownKey(std::string_view id, std::string &value, Parameters *parameters, bool simulated,
            ConnectionSettingsBuilder *own, bool *passOn, std::string *message) {
  bool trace = MarshalSameName(id, "TRACE");
  bool simdb = MarshalSameName(id, "SIMDB");
  *passOn = !trace;
  if (!trace && !simdb && !MarshalSameName(id, "TIMEOUT"))
    return true;
  std::string checked = value;
  WireWipeGuard wipe(checked);
  if (!own->Add(id, checked, message))
    return false;
  parameters->trace = own->settings.trace;
  if (simdb && !simulated && !value.empty()) {
    *message = "SIMDB names a simulated system, which SAP's NW RFC library cannot reach";
    return false;
  }
  *passOn = !trace && simulated;
  return true;
}

bool parametersOf(const char *connection, Parameters *parameters, std::string *message) {
  ConnectionSettingsBuilder own;
  bool simulated = NwrfcApi().simulated;
  return ConnectionStringScan(
      connection,
      [&](std::string_view id, std::string &value, std::string *why) {
        bool passOn = true;
        if (!ownKey(id, value, parameters, simulated, &own, &passOn, why))
          return false;
        if (passOn) {
          parameters->names.push_back(SapTextOf(std::string(id)));
          parameters->values.push_back(SapTextOf(value));
        }
        return true;
      },
      message);
}

// The next handle, taken under a lock, as threads log on side by side.
RfcHandle takeHandle() {
  static std::mutex lock;
  static RfcHandle next = 1;
  std::lock_guard<std::mutex> guard(lock);
  return next == 0 ? 0 : next++;
}

RfcHandle openConnection(const char *connection, RfcErrorRecord *error) {
  auto c = std::make_unique<Connection>();
  std::string message;
  if (!parametersOf(connection, &c->parameters, &message)) {
    RfcErrorStore(kRfcGroupLogon, kRfcKeyParameter, message);
    RfcErrorCopy(error);
    return 0;
  }
  c->trace = c->parameters.trace;
  if (!logOn(*c)) {
    RfcErrorCopy(error);
    return 0;
  }
  RfcHandle handle = takeHandle();
  if (handle == 0) {
    closeApi(*c);
    RfcErrorStore(kRfcGroupProgram, kRfcKeyProgram, "No connection handle is left");
    RfcErrorCopy(error);
    return 0;
  }
  return connections().Add(handle, std::move(c));
}

} // namespace

RfcHandle NwrfcBindingOpenEx(const char *connection, RfcErrorRecord *error) {
  return CallListOpen(error, [&] { return openConnection(connection, error); });
}

void NwrfcBindingClose(RfcHandle handle) {
  std::unique_ptr<Connection> taken = connections().Take(handle);
  if (!taken)
    return;
  endCall(*taken);
  closeApi(*taken);
  if (taken->trace)
    std::fprintf(stderr, "RFC trace: handle %u closed\n", handle);
}

int NwrfcBindingCall(RfcHandle handle, const char *function, RfcParameter *sending,
                     RfcTable *tables) {
  return connections().Traced(handle, "RfcCall", function, false,
                              [&] { return sendCall(handle, function, sending, tables); });
}

int NwrfcBindingReceive(RfcHandle handle, RfcParameter *receiving, RfcTable *tables,
                        char **exception) {
  return connections().Traced(handle, "RfcReceive", nullptr, true, [&] {
    return receiveReply(handle, receiving, tables, exception);
  });
}

int NwrfcBindingListen(RfcHandle handle) {
  Connection *c = connections().Find(handle);
  if (c == nullptr)
    return 1;
  try {
    if (c->api == nullptr && !logOn(*c))
      return 1;
  } catch (const std::bad_alloc &) {
    RfcErrorStore(kRfcGroupProgram, kRfcKeyMemory, "No memory");
    return 1;
  }
  RFC_INT valid = 0;
  RFC_ERROR_INFO info{};
  RFC_RC rc = NwrfcApi().RfcIsConnectionHandleValid(c->api, &valid, &info);
  if (rc != RFC_OK) {
    NwrfcApiErrorStore(info);
    return 1;
  }
  if (valid == 0) {
    RfcErrorStore(kRfcGroupCommunication, kRfcKeyCommunication,
                  "The connection to the system is no longer open");
    return 1;
  }
  return 0;
}
