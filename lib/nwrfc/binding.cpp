// NwrfcBinding: the binding's operations over the NW RFC API.
#include "nwrfc/binding.h"

#include "nwrfc/api_error.h"
#include "nwrfc/value_convert.h"
#include "nwrfc_sdk/sap_text.h"
#include "rfc/call_lists.h"
#include "rfc/connection_string.h"
#include "rfc/itab.h"
#include "rfc/rfc_error.h"
#include "rfc/type_registry.h"
#include "wire/marshal.h"

#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

struct Connection {
  RFC_CONNECTION_HANDLE api = nullptr;
  bool trace = false;
  bool pending = false;
  std::string function;               // of the call whose results wait
  RFC_FUNCTION_HANDLE call = nullptr; // its function, null when it failed
  RFC_ERROR_INFO result{};            // how its invoke ended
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

bool tableOf(RFC_FUNCTION_HANDLE function, const std::string &name, RFC_TABLE_HANDLE *table,
             bool *known) {
  RFC_ERROR_INFO info;
  RFC_FUNCTION_DESC_HANDLE desc = RfcDescribeFunction(function, &info);
  RFC_PARAMETER_DESC p;
  std::u16string apiName = SapTextOf(name);
  *known = desc != nullptr &&
           RfcGetParameterDescByName(desc, apiName.c_str(), &p, &info) == RFC_OK &&
           p.type == RFCTYPE_TABLE;
  if (!*known)
    return true;
  if (RfcGetTable(function, apiName.c_str(), table, &info) != RFC_OK) {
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
    bool known = false;
    if (!tableOf(function, name, &table, &known))
      return false;
    for (uint32_t i = 1; known && i <= ItFill(t->itab); ++i) {
      RFC_ERROR_INFO info;
      RFC_STRUCTURE_HANDLE row = RfcAppendNewRow(table, &info);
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
    bool known = false;
    RFC_ERROR_INFO info;
    unsigned count = 0;
    if (!tableOf(function, name, &table, &known))
      return false;
    if (!known)
      continue;
    if (RfcGetRowCount(table, &count, &info) != RFC_OK) {
      NwrfcApiErrorStore(info);
      return false;
    }
    ItFree(t->itab);
    for (unsigned i = 0; i < count; ++i) {
      RFC_STRUCTURE_HANDLE row = nullptr;
      if (RfcMoveTo(table, i, &info) != RFC_OK ||
          (row = RfcGetCurrentRow(table, &info)) == nullptr) {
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
    RFC_ERROR_INFO info;
    RfcDestroyFunction(c.call, &info);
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
  c->result = RFC_ERROR_INFO{};
  RFC_FUNCTION_DESC_HANDLE desc =
      RfcGetFunctionDesc(c->api, SapTextOf(function).c_str(), &c->result);
  if (desc == nullptr) {
    // The outcome is the call's: RfcReceive hands it on, as it would the
    // system's answer.
    if (c->result.code == RFC_NOT_FOUND)
      notFound(&c->result, function);
    c->pending = true;
    c->function = function;
    return kRfcOk;
  }
  c->call = RfcCreateFunction(desc, &c->result);
  if (c->call == nullptr) {
    NwrfcApiErrorStore(c->result);
    return kRfcFailure;
  }
  if (!moveValues(c->call, sending, true) || !putTables(c->call, tables)) {
    endCall(*c);
    return kRfcFailure;
  }
  RfcInvoke(c->api, c->call, &c->result);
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

bool parametersOf(const char *connection, Parameters *parameters, std::string *message) {
  ConnectionSettingsBuilder trace;
  return ConnectionStringScan(
      connection,
      [&](std::string_view id, std::string &value, std::string *why) {
        if (MarshalSameName(id, "TRACE")) {
          if (!trace.Add(id, value, why))
            return false;
          parameters->trace = trace.settings.trace;
          return true;
        }
        parameters->names.push_back(SapTextOf(std::string(id)));
        parameters->values.push_back(SapTextOf(value));
        return true;
      },
      message);
}

RfcHandle openConnection(const char *connection, RfcErrorRecord *error) {
  static RfcHandle next = 1;
  Parameters parameters;
  std::string message;
  if (!parametersOf(connection, &parameters, &message)) {
    RfcErrorStore(kRfcGroupLogon, kRfcKeyParameter, message);
    RfcErrorCopy(error);
    return 0;
  }
  std::vector<RFC_CONNECTION_PARAMETER> list;
  for (size_t i = 0; i < parameters.names.size(); ++i)
    list.push_back({parameters.names[i].c_str(), parameters.values[i].c_str()});
  auto c = std::make_unique<Connection>();
  c->trace = parameters.trace;
  RFC_ERROR_INFO info;
  c->api = RfcOpenConnection(list.data(), static_cast<unsigned>(list.size()), &info);
  if (c->api == nullptr) {
    NwrfcApiErrorStore(info);
    RfcErrorCopy(error);
    return 0;
  }
  return connections().Add(next++, std::move(c));
}

} // namespace

extern "C" {

RfcHandle RfcOpenEx(const char *connection, RfcErrorRecord *error) {
  return CallListOpen(error, [&] { return openConnection(connection, error); });
}

void RfcClose(RfcHandle handle) {
  auto it = connections().open.find(handle);
  if (it == connections().open.end())
    return;
  Connection &c = *it->second;
  endCall(c);
  RFC_ERROR_INFO info;
  RfcCloseConnection(c.api, &info);
  if (c.trace)
    std::fprintf(stderr, "RFC trace: handle %u closed\n", handle);
  connections().open.erase(it);
}

int RfcCall(RfcHandle handle, const char *function, RfcParameter *sending, RfcTable *tables) {
  return connections().Traced(handle, "RfcCall", function, false,
                              [&] { return sendCall(handle, function, sending, tables); });
}

int RfcReceive(RfcHandle handle, RfcParameter *receiving, RfcTable *tables, char **exception) {
  return connections().Traced(handle, "RfcReceive", nullptr, true, [&] {
    return receiveReply(handle, receiving, tables, exception);
  });
}

int RfcCallReceive(RfcHandle handle, const char *function, RfcParameter *sending,
                   RfcParameter *receiving, RfcTable *tables, char **exception) {
  return CallListCallReceive(handle, function, sending, receiving, tables, exception);
}

int RfcListen(RfcHandle handle) {
  Connection *c = connections().Find(handle);
  if (c == nullptr)
    return 1;
  RFC_INT valid = 0;
  RFC_ERROR_INFO info;
  if (RfcIsConnectionHandleValid(c->api, &valid, &info) != RFC_OK || valid == 0) {
    NwrfcApiErrorStore(info);
    return 1;
  }
  return 0;
}

} // extern "C"
