// StandinConnection: logon, descriptions and calls over rfc/'s transports.
#include "nwrfc_standin/connection.h"

#include "nwrfc_standin/container.h"
#include "nwrfc_standin/error.h"
#include "nwrfc_standin/metadata.h"
#include "rfc/connection_string.h"
#include "rfc/rfc_error.h"
#include "rfc/transport.h"
#include "wire/marshal.h"
#include "wire/wire.h"

#include <atomic>
#include <map>
#include <mutex>
#include <memory>
#include <new>
#include <set>

namespace {

class Connection : public StandinMetadataSource {
public:
  std::unique_ptr<Transport> transport;
  bool broken = false;
  std::string brokenWhy;
  // Closed by the system after a runtime error or an ABAP message; the
  // handle stays until RfcCloseConnection, and every call on it fails.
  bool closedBySystem = false;
  std::map<std::string, std::unique_ptr<StandinFunctionDesc>> descriptions;

  bool Call(WireCall &call, WireReply *reply, RFC_ERROR_INFO *info) override;
  // Sends request and reads its reply, the rows through rows; false with
  // info filled when the connection fails or the reply is malformed.
  bool Exchange(const std::string &request, WireMessage *reply, WireRows &rows,
                RFC_ERROR_INFO *info);
};

// The open connections, which threads open and close side by side (each
// connection on one thread at a time), under their lock.
struct LiveConnections {
  std::mutex lock;
  std::set<Connection *> open;
};

LiveConnections &liveConnections() {
  static LiveConnections connections;
  return connections;
}

bool isLive(Connection *c) {
  LiveConnections &live = liveConnections();
  std::lock_guard<std::mutex> guard(live.lock);
  return live.open.count(c) != 0;
}

Connection *connectionOf(RFC_CONNECTION_HANDLE handle, RFC_ERROR_INFO *info) {
  auto *c = static_cast<Connection *>(handle);
  if (!isLive(c)) {
    StandinFail(info, RFC_INVALID_HANDLE, EXTERNAL_RUNTIME_FAILURE, "RFC_INVALID_HANDLE",
                "Invalid connection handle");
    return nullptr;
  }
  return c;
}

RFC_RC communicationFailure(RFC_ERROR_INFO *info, const std::string &why) {
  return StandinFail(info, RFC_COMMUNICATION_FAILURE, COMMUNICATION_FAILURE,
                     "RFC_COMMUNICATION_FAILURE", why);
}

// Keeps the rows of a reply's tables as they came, in their own layouts.
class RowKeeper : public WireRows {
public:
  explicit RowKeeper(WireReply &reply) : reply_(reply) {}
  void Begin(const WireTable &head) override {
    reply_.tables.push_back(head);
    reply_.tables.back().rows.clear();
    reply_.tables.back().rowCount = 0;
  }
  void Row(const char *row) override {
    WireTable &t = reply_.tables.back();
    t.rows.append(row, t.layout.length);
    ++t.rowCount;
  }

private:
  WireReply &reply_;
};

// Places a reply's table rows into the function's tables as they arrive; a
// reply table replaces the rows of the function's table of its name. Rows
// of a reply that is no success are read and dropped.
class TableFiller : public WireRows {
public:
  TableFiller(StandinFunction &function, const WireReply &reply)
      : function_(function), reply_(reply) {}
  void Begin(const WireTable &head) override {
    target_ = nullptr;
    if (reply_.status != kWireOk)
      return;
    from_ = head.layout;
    for (StandinFunction::Value &v : function_.values)
      if (v.table && MarshalSameName(v.parameter->name, head.name)) {
        target_ = v.table.get();
        target_->rows.clear();
        target_->current = 0;
        return;
      }
  }
  void Row(const char *row) override {
    if (target_ == nullptr)
      return;
    StandinStructure &to = target_->Append();
    MarshalValue(from_, row, from_.length, to.type.layout, to.bytes.data(), to.bytes.size());
  }

private:
  StandinFunction &function_;
  const WireReply &reply_;
  StandinTable *target_ = nullptr;
  WireLayout from_;
};

bool Connection::Exchange(const std::string &request, WireMessage *reply, WireRows &rows,
                          RFC_ERROR_INFO *info) {
  if (closedBySystem) {
    communicationFailure(info, "The partner closed the connection after the last call's error");
    return false;
  }
  if (broken) {
    communicationFailure(info, brokenWhy);
    return false;
  }
  std::string why;
  WireError error;
  bool ok = transport->Send(request, &why);
  if (ok) {
    try {
      ok = TransportReadReply(*transport, reply, rows, &error);
    } catch (...) {
      broken = true;
      brokenWhy = "The connection broke off inside an answer";
      throw;
    }
    why = error.message;
    if (!ok && !error.broken) {
      StandinFail(info, RFC_INVALID_PROTOCOL, COMMUNICATION_FAILURE, kWireProtocolKey, why);
      return false;
    }
  }
  if (!ok) {
    broken = true;
    brokenWhy = why;
    communicationFailure(info, why);
    return false;
  }
  if (reply->kind != kWireReply) {
    StandinFail(info, RFC_INVALID_PROTOCOL, COMMUNICATION_FAILURE, kWireProtocolKey,
                "The answer is not a reply");
    return false;
  }
  return true;
}

// Ends the connection as the system does after a runtime error or an ABAP
// message (RfcInvoke's documentation: only after RFC_OK and
// RFC_ABAP_EXCEPTION is the handle still open).
void closeBySystem(Connection &c) {
  if (c.broken || c.closedBySystem)
    return;
  c.closedBySystem = true;
  try {
    std::string why;
    WireMessage reply;
    RowKeeper none(reply.reply);
    WireError error;
    if (c.transport->Send(WireEncodeClose(), &why))
      TransportReadReply(*c.transport, &reply, none, &error);
  } catch (const std::bad_alloc &) {
  }
}

// The API's failure for a reply that is no success.
RFC_RC replyFailure(const WireReply &reply, RFC_ERROR_INFO *info) {
  switch (reply.status) {
  case kWireException:
    return StandinFail(info, RFC_ABAP_EXCEPTION, ABAP_APPLICATION_FAILURE, reply.key,
                       reply.message);
  case kWireSystemException:
    return StandinFail(info, RFC_ABAP_RUNTIME_FAILURE, ABAP_RUNTIME_FAILURE, reply.key,
                       reply.message);
  default:
    return StandinFail(info, RFC_EXTERNAL_FAILURE, EXTERNAL_RUNTIME_FAILURE, reply.key,
                       reply.message);
  }
}

bool Connection::Call(WireCall &call, WireReply *reply, RFC_ERROR_INFO *info) {
  WireMessage message;
  RowKeeper keeper(message.reply);
  if (!Exchange(WireEncodeCall(call), &message, keeper, info))
    return false;
  if (message.reply.status != kWireOk) {
    if (replyFailure(message.reply, info) == RFC_ABAP_RUNTIME_FAILURE)
      closeBySystem(*this);
    return false;
  }
  *reply = std::move(message.reply);
  return true;
}

// Settings from the connection parameters, checked as the classic
// connection string is; false with *message set.
bool settingsOf(const RFC_CONNECTION_PARAMETER *params, unsigned count,
                ConnectionSettingsBuilder *builder, std::string *message) {
  for (unsigned i = 0; i < count; ++i) {
    std::string value = StandinName(params[i].value);
    WireWipeGuard wipe(value);
    if (!builder->Add(StandinName(params[i].name), value, message))
      return false;
  }
  return true;
}

RFC_CONNECTION_HANDLE openConnection(const RFC_CONNECTION_PARAMETER *params, unsigned count,
                                     RFC_ERROR_INFO *info) {
  static std::atomic<uint32_t> next{1};
  ConnectionSettingsBuilder builder;
  ConnectionSettings &settings = builder.settings;
  WireWipeGuard wipeSettings(settings.password);
  std::string message;
  if (!settingsOf(params, count, &builder, &message)) {
    StandinFail(info, RFC_INVALID_PARAMETER, LOGON_FAILURE, kRfcKeyParameter, message);
    return nullptr;
  }
  auto c = std::make_unique<Connection>();
  c->transport = TransportOpen(settings, next++, &message);
  if (!c->transport) {
    communicationFailure(info, message);
    return nullptr;
  }
  std::string request;
  WireWipeGuard wipeRequest(request);
  request = TransportLogonRequest(&settings);
  WireMessage reply;
  RowKeeper none(reply.reply);
  if (!c->Exchange(request, &reply, none, info))
    return nullptr;
  if (reply.reply.status != kWireOk) {
    // SAP's library names every refused logon RFC_LOGON_FAILURE (PyRFC's
    // LogonError), the system's text in its message.
    StandinFail(info, RFC_LOGON_FAILURE, LOGON_FAILURE, "RFC_LOGON_FAILURE", reply.reply.message);
    return nullptr;
  }
  {
    LiveConnections &live = liveConnections();
    std::lock_guard<std::mutex> guard(live.lock);
    live.open.insert(c.get());
  }
  StandinOk(info);
  return c.release();
}

// The call of function as the wire carries it: its active imports and
// changing parameters, and its active tables.
WireCall callOf(const StandinFunction &function) {
  WireCall call;
  call.function = function.desc.name;
  for (const StandinFunction::Value &v : function.values) {
    const StandinParameter &p = *v.parameter;
    if (!v.active)
      continue;
    if (v.table) {
      WireTable t;
      t.name = p.name;
      t.layout = v.table->type.layout;
      t.rowCount = static_cast<uint32_t>(v.table->rows.size());
      for (const StandinStructure &row : v.table->rows)
        t.rows += row.bytes;
      call.tables.push_back(std::move(t));
    } else if (p.direction & RFC_IMPORT) {
      WireValue value;
      value.name = p.name;
      if (v.structure) {
        value.layout = v.structure->type.layout;
        value.bytes = v.structure->bytes;
      } else {
        value.layout.type = p.type;
        value.layout.length = p.length;
        value.layout.decimals = p.decimals;
        value.bytes = v.bytes;
      }
      call.parameters.push_back(std::move(value));
    }
  }
  return call;
}

// Takes a successful reply's exports into the function's values.
void takeExports(StandinFunction &function, const WireReply &reply) {
  for (const WireValue &w : reply.values)
    for (StandinFunction::Value &v : function.values) {
      if (v.table || !MarshalSameName(v.parameter->name, w.name))
        continue;
      if (v.structure) {
        MarshalValue(w.layout, w.bytes.data(), w.bytes.size(), v.structure->type.layout,
                     v.structure->bytes.data(), v.structure->bytes.size());
      } else {
        WireLayout to;
        to.type = v.parameter->type;
        to.length = v.parameter->length;
        MarshalValue(w.layout, w.bytes.data(), w.bytes.size(), to, v.bytes.data(),
                     v.bytes.size());
      }
      break;
    }
}

RFC_RC invoke(Connection &c, StandinFunction &function, RFC_ERROR_INFO *info) {
  WireMessage message;
  TableFiller filler(function, message.reply);
  if (!c.Exchange(WireEncodeCall(callOf(function)), &message, filler, info))
    return info != nullptr ? info->code : RFC_COMMUNICATION_FAILURE;
  if (message.reply.status != kWireOk) {
    RFC_RC rc = replyFailure(message.reply, info);
    if (rc == RFC_ABAP_RUNTIME_FAILURE || rc == RFC_ABAP_MESSAGE)
      closeBySystem(c);
    return rc;
  }
  takeExports(function, message.reply);
  return StandinOk(info);
}

RFC_RC noMemory(RFC_ERROR_INFO *info) {
  return StandinFail(info, RFC_MEMORY_INSUFFICIENT, EXTERNAL_RUNTIME_FAILURE,
                     "RFC_MEMORY_INSUFFICIENT", "No memory");
}

} // namespace

extern "C" {

// Tells the adapter that this library is the stand-in, which reaches the
// simulated system (SIMDB) and takes the stand-in's TIMEOUT.
int VortelNwrfcStandin() { return 1; }

RFC_CONNECTION_HANDLE RfcOpenConnection(const RFC_CONNECTION_PARAMETER *connectionParams,
                                        unsigned paramCount, RFC_ERROR_INFO *errorInfo) {
  try {
    return openConnection(connectionParams, paramCount, errorInfo);
  } catch (const std::bad_alloc &) {
    noMemory(errorInfo);
    return nullptr;
  }
}

RFC_RC RfcCloseConnection(RFC_CONNECTION_HANDLE rfcHandle, RFC_ERROR_INFO *errorInfo) {
  Connection *c = connectionOf(rfcHandle, errorInfo);
  if (c == nullptr)
    return RFC_INVALID_HANDLE;
  if (!c->broken && !c->closedBySystem) {
    // Waits for the partner's answer to the close, whose content does not
    // matter.
    try {
      std::string why;
      WireMessage reply;
      RowKeeper none(reply.reply);
      WireError error;
      if (c->transport->Send(WireEncodeClose(), &why))
        TransportReadReply(*c->transport, &reply, none, &error);
    } catch (const std::bad_alloc &) {
    }
  }
  {
    LiveConnections &live = liveConnections();
    std::lock_guard<std::mutex> guard(live.lock);
    live.open.erase(c);
  }
  delete c;
  return StandinOk(errorInfo);
}

RFC_RC RfcIsConnectionHandleValid(RFC_CONNECTION_HANDLE rfcHandle, RFC_INT *isValid,
                                  RFC_ERROR_INFO *errorInfo) {
  // As SAP's library: a connection whose failure it saw is no longer valid
  // (an answer, not an error), and a close by the system goes unnoticed.
  Connection *c = connectionOf(rfcHandle, errorInfo);
  *isValid = c != nullptr && !c->broken ? 1 : 0;
  return c != nullptr ? StandinOk(errorInfo) : RFC_INVALID_HANDLE;
}

RFC_FUNCTION_DESC_HANDLE RfcGetFunctionDesc(RFC_CONNECTION_HANDLE rfcHandle, const SAP_UC *funcName,
                                            RFC_ERROR_INFO *errorInfo) {
  Connection *c = connectionOf(rfcHandle, errorInfo);
  if (c == nullptr)
    return nullptr;
  try {
    std::string name = StandinName(funcName);
    auto it = c->descriptions.find(name);
    if (it == c->descriptions.end()) {
      std::unique_ptr<StandinFunctionDesc> desc = StandinMetadataRead(*c, name, errorInfo);
      if (!desc)
        return nullptr;
      it = c->descriptions.emplace(name, std::move(desc)).first;
    }
    StandinOk(errorInfo);
    return it->second.get();
  } catch (const std::bad_alloc &) {
    noMemory(errorInfo);
    return nullptr;
  }
}

RFC_RC RfcInvoke(RFC_CONNECTION_HANDLE rfcHandle, RFC_FUNCTION_HANDLE funcHandle,
                 RFC_ERROR_INFO *errorInfo) {
  Connection *c = connectionOf(rfcHandle, errorInfo);
  if (c == nullptr)
    return RFC_INVALID_HANDLE;
  auto *function = dynamic_cast<StandinFunction *>(static_cast<StandinContainer *>(funcHandle));
  if (function == nullptr)
    return StandinFail(errorInfo, RFC_INVALID_HANDLE, EXTERNAL_RUNTIME_FAILURE,
                       "RFC_INVALID_HANDLE", "Invalid function handle");
  try {
    return invoke(*c, *function, errorInfo);
  } catch (const std::bad_alloc &) {
    return noMemory(errorInfo);
  }
}

} // extern "C"
