// Connection: the RFC operations over a transport.
#include "rfc/connection.h"

#include "rfc/call_lists.h"
#include "rfc/connection_string.h"
#include "rfc/itab.h"
#include "rfc/rfc_error.h"
#include "rfc/transport.h"
#include "rfc/type_registry.h"
#include "wire/marshal.h"
#include "wire/wire.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>

namespace {

struct Connection {
  std::unique_ptr<Transport> transport;
  bool trace = false;
  bool broken = false;
  std::string brokenWhy; // what broke it, repeated by every later request
  bool pending = false;
  std::string function; // of the call whose reply waits to be read
};

ConnectionTable<Connection> &connections() {
  static ConnectionTable<Connection> table;
  return table;
}

// The next handle, taken under a lock, as threads log on side by side;
// 0 when none is left.
RfcHandle takeHandle() {
  static std::mutex lock;
  static RfcHandle next = 1;
  std::lock_guard<std::mutex> guard(lock);
  return next == 0 ? 0 : next++;
}

bool sendingToWire(RfcParameter *list, std::vector<WireValue> *values) {
  for (RfcParameter *p = list; p != nullptr && p->name != nullptr; ++p) {
    WireValue v;
    v.name = CallListName(p->name, p->nameLength);
    if (!CallListLayout(p->type, p->length, v.name, &v.layout))
      return false;
    if (p->value == nullptr && p->length > 0) {
      RfcErrorStore(kRfcGroupProgram, kRfcKeyProgram, v.name + ": no value");
      return false;
    }
    v.bytes.assign(static_cast<const char *>(p->value), p->length);
    values->push_back(std::move(v));
  }
  return true;
}

// A table's rows are sent with the layout of its type handle (untyped rows
// as characters), by the internal table's own line length.
bool tablesToWire(RfcTable *list, std::vector<WireTable> *tables) {
  for (RfcTable *t = list; t != nullptr && t->name != nullptr; ++t) {
    if (!ItIsLive(t->itab))
      continue;
    WireTable w;
    w.name = CallListName(t->name, t->nameLength);
    uint32_t length = ItLeng(t->itab);
    if (!CallListLayout(t->type, length, w.name, &w.layout))
      return false;
    w.rowCount = ItFill(t->itab);
    w.rows.reserve(size_t{w.rowCount} * length);
    for (uint32_t i = 1; i <= w.rowCount; ++i)
      w.rows.append(static_cast<const char *>(ItGetLine(t->itab, i)), length);
    tables->push_back(std::move(w));
  }
  return true;
}

bool receiveValues(RfcParameter *list, const std::vector<WireValue> &values) {
  for (RfcParameter *p = list; p != nullptr && p->name != nullptr; ++p) {
    std::string name = CallListName(p->name, p->nameLength);
    for (const WireValue &v : values) {
      if (!MarshalSameName(v.name, name))
        continue;
      WireLayout to;
      if (!CallListLayout(p->type, p->length, name, &to))
        return false;
      if (p->value == nullptr && p->length > 0) {
        RfcErrorStore(kRfcGroupProgram, kRfcKeyProgram, name + ": no destination");
        return false;
      }
      MarshalValue(v.layout, v.bytes.data(), v.bytes.size(), to, static_cast<char *>(p->value),
                   p->length);
      break;
    }
  }
  return true;
}

// Places the rows of a reply's tables into the caller's internal tables as
// they arrive: a reply table replaces the rows of every live caller table
// of its name that no earlier reply table has filled. Rows of a reply that
// is not a success, and every row after a failure, are read and dropped, so
// that the connection stays at the reply's end.
class TableFiller : public WireRows {
public:
  TableFiller(RfcTable *list, const WireReply &reply) : list_(list), reply_(reply) {}

  void Begin(const WireTable &head) override {
    targets_.clear();
    if (failed_ || reply_.status != kWireOk)
      return;
    from_ = head.layout;
    for (RfcTable *t = list_; t != nullptr && t->name != nullptr; ++t) {
      std::string name = CallListName(t->name, t->nameLength);
      if (!ItIsLive(t->itab) || !MarshalSameName(head.name, name) || filled(t))
        continue;
      Target target{t, name, ItLeng(t->itab), WireLayout()};
      if (!CallListLayout(t->type, target.length, name, &target.to)) {
        fail();
        return;
      }
      ItFree(t->itab);
      filled_.push_back(t);
      targets_.push_back(std::move(target));
    }
  }

  void Row(const char *row) override {
    for (const Target &target : targets_) {
      void *line = ItAppLine(target.table->itab);
      if (line == nullptr) {
        RfcErrorStore(kRfcGroupProgram, kRfcKeyMemory, target.name + ": no memory for a row");
        fail();
        return;
      }
      MarshalValue(from_, row, from_.length, target.to, static_cast<char *>(line), target.length);
    }
  }

  // false when a table could not take its rows (the error record tells).
  bool ok() const { return !failed_; }

private:
  struct Target {
    RfcTable *table;
    std::string name;
    uint32_t length; // the internal table's line length
    WireLayout to;
  };

  bool filled(const RfcTable *table) const {
    for (const RfcTable *t : filled_)
      if (t == table)
        return true;
    return false;
  }

  void fail() {
    failed_ = true;
    targets_.clear();
  }

  RfcTable *list_;
  const WireReply &reply_; // the reply as decoded so far: its status comes first
  std::vector<RfcTable *> filled_;
  std::vector<Target> targets_; // of the table now arriving
  WireLayout from_;
  bool failed_ = false;
};

void breakConnection(Connection &c, const std::string &why) {
  c.broken = true;
  c.brokenWhy = why;
  RfcErrorStore(kRfcGroupCommunication, kRfcKeyCommunication, why);
}

// Sends request on c; false with the error record set.
bool send(Connection &c, const std::string &request) {
  if (c.broken) {
    RfcErrorStore(kRfcGroupCommunication, kRfcKeyCommunication, c.brokenWhy);
    return false;
  }
  std::string why;
  if (!c.transport->Send(request, &why)) {
    breakConnection(c, why);
    return false;
  }
  return true;
}

// Reads the reply to the request sent last on c (see TransportReadReply); false
// with the error record set. A reply that stops midway, or a failure while
// it is read, breaks the connection: the rest of it cannot be found.
bool receive(Connection &c, WireMessage *message, WireRows &rows) {
  WireError error;
  bool read;
  try {
    read = TransportReadReply(*c.transport, message, rows, &error);
  } catch (...) {
    c.broken = true;
    c.brokenWhy = "The connection broke off inside an answer";
    throw;
  }
  if (!read && error.broken) {
    breakConnection(c, error.message);
    return false;
  }
  if (!read || message->kind != kWireReply) {
    RfcErrorStore(kRfcGroupProtocol, kWireProtocolKey,
                  read ? "The answer is not a reply" : error.message);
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
  WireCall call;
  call.function = function;
  if (!sendingToWire(sending, &call.parameters) || !tablesToWire(tables, &call.tables))
    return kRfcFailure;
  if (!send(*c, WireEncodeCall(call)))
    return kRfcFailure;
  c->pending = true;
  c->function = call.function;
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
  c->pending = false;
  std::string().swap(c->function); // only a call that waits keeps its name
  WireMessage message;
  TableFiller filler(tables, message.reply);
  if (!receive(*c, &message, filler))
    return kRfcFailure;
  WireReply &reply = message.reply;
  switch (reply.status) {
  case kWireOk:
    if (!filler.ok() || !receiveValues(receiving, reply.values))
      return kRfcFailure;
    return kRfcOk;
  case kWireException:
  case kWireSystemException: {
    RfcErrorStore(reply.status == kWireException ? kRfcGroupException : kRfcGroupSystemException,
                  reply.key, reply.message);
    char *name = CallListException(reply.key);
    if (exception != nullptr)
      *exception = name;
    return reply.status == kWireException ? kRfcException : kRfcSysException;
  }
  default:
    RfcErrorStore(kRfcGroupProgram, reply.key, reply.message);
    return kRfcFailure;
  }
}

RfcHandle openConnection(const char *connection, RfcErrorRecord *error) {
  ConnectionSettings settings;
  WireWipeGuard wipeSettings(settings.password);
  std::string message;
  auto fail = [&](int32_t group, const char *key, const std::string &text) -> RfcHandle {
    RfcErrorStore(group, key, text);
    RfcErrorCopy(error);
    return 0;
  };
  if (!ConnectionStringParse(connection, &settings, &message))
    return fail(kRfcGroupLogon, kRfcKeyParameter, message);
  RfcHandle handle = takeHandle();
  if (handle == 0)
    return fail(kRfcGroupProgram, kRfcKeyProgram, "No more connection handles");
  auto c = std::make_unique<Connection>();
  c->trace = settings.trace;
  c->transport = TransportOpen(settings, handle, &message);
  if (!c->transport)
    return fail(kRfcGroupCommunication, kRfcKeyCommunication, message);
  // Every copy of the password is wiped on the way out, memory running out
  // in the encoder included; none outlives the logon.
  std::string request;
  WireWipeGuard wipeRequest(request);
  request = TransportLogonRequest(&settings);
  bool sent = send(*c, request);
  WireWipe(&request);
  WireMessage reply;
  TableFiller none(nullptr, reply.reply);
  if (!sent || !receive(*c, &reply, none)) {
    RfcErrorCopy(error);
    return 0;
  }
  if (reply.reply.status != kWireOk)
    return fail(kRfcGroupLogon, reply.reply.key.c_str(), reply.reply.message);
  return connections().Add(handle, std::move(c));
}

} // namespace

RfcHandle ClassicOpenEx(const char *connection, RfcErrorRecord *error) {
  return CallListOpen(error, [&] { return openConnection(connection, error); });
}

void ClassicClose(RfcHandle handle) {
  std::unique_ptr<Connection> taken = connections().Take(handle);
  if (!taken)
    return;
  Connection &c = *taken;
  if (!c.broken) {
    // Waits for the partner's answer to the close, whose content does not
    // matter; the error record stays as it was.
    try {
      std::string why;
      WireMessage reply;
      TableFiller none(nullptr, reply.reply);
      WireError error;
      if (c.transport->Send(WireEncodeClose(), &why))
        TransportReadReply(*c.transport, &reply, none, &error);
    } catch (const std::bad_alloc &) {
    }
  }
  if (c.trace)
    std::fprintf(stderr, "RFC trace: handle %u closed\n", handle);
}

int ClassicCall(RfcHandle handle, const char *function, RfcParameter *sending,
                RfcTable *tables) {
  return connections().Traced(handle, "RfcCall", function, false,
                              [&] { return sendCall(handle, function, sending, tables); });
}

int ClassicReceive(RfcHandle handle, RfcParameter *receiving, RfcTable *tables,
                   char **exception) {
  return connections().Traced(handle, "RfcReceive", nullptr, true, [&] {
    return receiveReply(handle, receiving, tables, exception);
  });
}

int ClassicListen(RfcHandle handle) {
  Connection *c = connections().Find(handle);
  if (c == nullptr)
    return 1;
  if (c->broken) {
    RfcErrorStore(kRfcGroupCommunication, kRfcKeyCommunication, c->brokenWhy);
    return 1;
  }
  return 0;
}
