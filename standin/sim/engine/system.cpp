// SimSystem: attach, serve, dispatch of logon, call and close.
#include "sim/engine/system.h"

#include "sim/engine/control.h"
#include "sim/engine/control_hooks.h"
#include "sim/engine/dictionary.h"
#include "sim/engine/logon.h"
#include "sim/engine/repository.h"
#include "sim/engine/store.h"
#include "sim/engine/text.h"
#include "sim/engine/value.h"
#include "wire/marshal.h"

#include <atomic>
#include <map>
#include <mutex>
#include <new>

namespace {

std::shared_ptr<SimSystem> &inMemorySystem() {
  static std::shared_ptr<SimSystem> system;
  return system;
}

// Open file systems by path, while some connection uses them.
std::map<std::string, std::weak_ptr<SimSystem>> &openFiles() {
  static std::map<std::string, std::weak_ptr<SimSystem>> files;
  return files;
}

WirePieces statusReply(uint32_t status, const std::string &key, const std::string &message) {
  WireReply reply;
  reply.status = status;
  reply.key = key;
  reply.message = message;
  return WireEncodeReplyPieces(&reply);
}

WirePieces noRoll() {
  return statusReply(kWireSystemException, "SYSTEM_NO_ROLL", "No memory in the simulated system");
}

bool languageInstalled(const std::string &language) { return language == "E" || language == "D"; }

// A failure of the database during a request fails the request whole, as a
// work process that gets a database error ends its program: a row loop that
// stopped at it has only some of the rows.
constexpr const char *kLogonDbFailureKey = "RFC_ERROR_SYSTEM_FAILURE";

WirePieces serveLogon(SimSystem &system, SimDb &db, SimConnection &connection,
                      const WireLogon &logon, const SimLogonProof *proof) {
  if (connection.loggedOn)
    return statusReply(kWireFailure, kWireProtocolKey, "The connection is logged on already");
  std::string language = logon.language.empty() ? "E" : SimUpper(logon.language);
  if (!languageInstalled(language))
    return statusReply(kWireFailure, "RFC_ERROR_LOGON_FAILURE", "Language is not installed");
  std::string client, user, key, message;
  bool ok = SimLogonCheck(db, logon, &client, &user, &key, &message, proof);
  if (db.Failed())
    return statusReply(kWireFailure, kLogonDbFailureKey, db.FailureText());
  if (!ok)
    return statusReply(kWireFailure, key, message);
  connection.loggedOn = true;
  connection.logon = {client, user, language, system.release, system.sysid};
  return statusReply(kWireOk, "", "");
}

// The system's layout of one interface row; false when its dictionary
// entry is missing.
bool rowLayout(SimDb &db, const SimInterfaceRow &row, WireLayout *layout) {
  if (row.paramclass == "T" || row.fieldname.empty())
    return SimDictionaryLayout(db, row.tabname, layout);
  *layout = WireLayout();
  layout->type = SimDictionaryTypeCode(row.exid);
  layout->length = row.intlength;
  layout->decimals = row.decimals;
  return true;
}

// An ABAP default: 'literal', SPACE, SY-LANGU, SY-MANDT, SY-UNAME or a number.
void applyDefault(WireValue &p, const std::string &text, const SimLogonInfo &logon) {
  if (text.empty() || p.layout.type == kWireStructured)
    return;
  std::string value;
  if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'')
    value = text.substr(1, text.size() - 2);
  else if (text == "SY-LANGU")
    value = logon.language;
  else if (text == "SY-MANDT")
    value = logon.client;
  else if (text == "SY-UNAME")
    value = logon.user;
  else if (text != "SPACE" && text.find_first_not_of("-0123456789") == std::string::npos)
    value = text;
  else
    return;
  SimValueSetText(p.layout, &p.bytes[0], "", value);
}

template <typename T> const T *findNoCase(const std::vector<T> &list, const std::string &name) {
  for (const T &item : list)
    if (SimUpper(item.name) == name)
      return &item;
  return nullptr;
}

// The bytes that a call's tables may take in the system's layouts beyond
// twice its request: a client sends rows in the layouts the system reports,
// so an honest call's tables take about what its rows took on the wire. The
// bound keeps rows sent in a shorter layout (a million rows of one byte
// for a table of 512-byte rows) from making a small request a large one.
constexpr uint64_t kTableAllowance = 64u << 10;

// Builds the call's values from the interface and the request; requestSize
// bounds what its tables may take (above).
bool prepare(SimDb &db, const std::vector<SimInterfaceRow> &rows, const WireCall &request,
             size_t requestSize, SimCall *call) {
  uint64_t budget = 2 * uint64_t{requestSize} + kTableAllowance;
  for (const SimInterfaceRow &row : rows) {
    if (row.paramclass == "X") {
      call->exceptions.push_back(row.parameter);
      continue;
    }
    WireLayout layout;
    if (!rowLayout(db, row, &layout)) {
      SimCallFail(*call, "DDIC_STRUCTURE_NOT_FOUND",
                  "Dictionary structure " + row.tabname + " of " + row.parameter + " not found");
      return false;
    }
    if (row.paramclass == "T") {
      WireTable t;
      t.name = row.parameter;
      t.layout = layout;
      if (const WireTable *in = findNoCase(request.tables, row.parameter)) {
        uint64_t size = uint64_t{in->rowCount} * layout.length;
        if (size > budget) {
          SimCallFail(*call, kWireProtocolKey,
                      "Table " + row.parameter + " holds more rows than its request can carry");
          return false;
        }
        budget -= size;
        for (uint32_t i = 0; i < in->rowCount; ++i) {
          char *line = SimTableAppend(t);
          MarshalValue(in->layout, in->rows.data() + size_t{i} * in->layout.length,
                       in->layout.length, t.layout, line, t.layout.length);
        }
      }
      call->tables.push_back(std::move(t));
      continue;
    }
    WireValue p;
    p.name = row.parameter;
    p.layout = layout;
    p.bytes.assign(layout.length, '\0');
    MarshalInitialLayout(layout, &p.bytes[0], p.bytes.size());
    if (row.paramclass == "I") {
      const WireValue *in = findNoCase(request.parameters, row.parameter);
      if (in != nullptr)
        MarshalValue(in->layout, in->bytes.data(), in->bytes.size(), layout, &p.bytes[0],
                     p.bytes.size());
      else
        applyDefault(p, row.defaultValue, call->logon);
      call->imports.push_back(std::move(p));
    } else if (row.paramclass == "E") {
      call->exports.push_back(std::move(p));
    }
  }
  return true;
}

WirePieces replyOf(SimCall &call) {
  WireReply reply;
  reply.status = call.status;
  reply.key = call.key;
  reply.message = call.message;
  if (call.status == kWireOk) {
    reply.values = std::move(call.exports);
    reply.tables = std::move(call.tables);
  }
  return WireEncodeReplyPieces(&reply);
}

// R/3's function module names (FUNCNAME) hold at most 30 characters.
constexpr size_t kFunctionNameMax = 30;

// Function modules that every user may call, as R/3 exempts its own
// connection tests from the RFC authorization check.
bool exempt(const std::string &function) {
  return function == "RFCPING" || function == "RFC_SYSTEM_INFO";
}

WirePieces runCall(SimDb &db, SimConnection &connection, const WireCall &request,
                   size_t requestSize) {
  if (!connection.loggedOn)
    return statusReply(kWireFailure, "RFC_ERROR_LOGON_FAILURE", "The connection is not logged on");
  // Unknown names are not counted: a client could grow the counters
  // without end by calling names that do not exist. A name longer than any
  // function module's is not even read whole.
  if (request.function.size() > kFunctionNameMax)
    return statusReply(kWireSystemException, "CALL_FUNCTION_NOT_FOUND",
                       "Function module \"" + request.function.substr(0, kFunctionNameMax) +
                           "...\" not found");
  std::string function = SimUpper(request.function);
  const SimFunctionDef *def = SimRepositoryFind(function);
  if (def == nullptr)
    return statusReply(kWireSystemException, "CALL_FUNCTION_NOT_FOUND",
                       "Function module \"" + function + "\" not found");
  SimControlCountCall(function);
  SimCall call;
  call.db = &db;
  call.logon = connection.logon;
  call.readCursors = &connection.readCursors;
  call.luw = &connection.luw;
  call.function = function;
  std::vector<SimInterfaceRow> rows;
  if (!SimRepositoryInterface(db, function, "E", &rows))
    return statusReply(kWireSystemException, "CALL_FUNCTION_NOT_FOUND",
                       "Function module \"" + function + "\" not found");
  if (!exempt(function) && !SimLogonAuthorized(db, connection.logon.client, connection.logon.user,
                                               "S_RFC", function))
    return statusReply(kWireSystemException, "RFC_NO_AUTHORITY",
                       "No RFC authorization for function module " + function);
  if (prepare(db, rows, request, requestSize, &call) && SimLuwBeginCall(call))
    def->handler(call);
  if (db.Failed())
    SimCallFail(call, kSimCallDbErrorKey, db.FailureText());
  SimLuwEndCall(call);
  return replyOf(call);
}

WirePieces serveCall(SimDb &db, SimConnection &connection, const WireCall &request,
                     size_t requestSize) {
  WirePieces reply = runCall(db, connection, request, requestSize);
  if (db.Failed())
    return statusReply(kWireSystemException, kSimCallDbErrorKey, db.FailureText());
  SimControlAfterCall(db, SimUpper(request.function));
  return reply;
}

// The connection's state, made on its first request (and again after a
// logoff). Only the map is shared: each connection's state is touched by
// its own requests alone, one at a time.
SimConnection &connectionOf(SimSystem &system, uint32_t id) {
  std::lock_guard<std::mutex> guard(system.connectionsLock);
  return system.connections[id];
}

WirePieces serveMessage(SimSystem &system, SimDb &db, uint32_t id, const WireMessage &message,
                        size_t requestSize, const SimLogonProof *proof) {
  SimConnection &connection = connectionOf(system, id);
  db.ClearFailure();
  switch (message.kind) {
  case kWireLogon:
    return serveLogon(system, db, connection, message.logon, proof);
  case kWireCall:
    return serveCall(db, connection, message.call, requestSize);
  case kWireClose:
    SimSystemDisconnect(system, id);
    return statusReply(kWireOk, "", "");
  default:
    return statusReply(kWireFailure, kWireProtocolKey, "A reply is no request");
  }
}

WirePieces serveRequest(SimSystem &system, uint32_t id, std::string_view request) {
  WireMessage message;
  // The logon's password goes on every path out: an answer, a message that
  // did not decode whole, memory running out.
  WireWipeGuard wipe(message.logon.password);
  WireError error;
  if (!WireDecode(request, &message, &error))
    return statusReply(kWireFailure, error.key, error.message);
  return serveMessage(system, system.db, id, message, request.size(), nullptr);
}

} // namespace

namespace {

// Connection numbers, handed out to every system of the process from here,
// so that an embedded connection and a served one never share a number.
std::atomic<uint32_t> lastConnection{0};

// In-memory systems by number, so that each new one has a database name of
// its own.
std::atomic<uint32_t> lastMemorySystem{0};

} // namespace

std::unique_ptr<SimSystem> SimSystemOpen(const std::string &path, const std::string &release,
                                         std::string *error) {
  auto system = std::make_unique<SimSystem>();
  system->path = path;
  if (path.empty())
    system->memoryName = "/vortel-sim-" + std::to_string(++lastMemorySystem);
  bool opened = path.empty() ? system->db.OpenMemory(system->memoryName, error)
                             : system->db.Open(path, true, error);
  if (!opened || !SimStoreOpen(system->db, release, error))
    return nullptr;
  system->release = SimStoreSetting(system->db, "release");
  system->sysid = SimStoreSetting(system->db, "sysid");
  return system;
}

bool SimSystemReplaceInMemory(const std::string &release, std::string *error) {
  std::unique_ptr<SimSystem> fresh = SimSystemOpen("", release, error);
  if (!fresh)
    return false;
  if (inMemorySystem())
    inMemorySystem()->shutDown = true;
  inMemorySystem() = std::move(fresh);
  return true;
}

std::shared_ptr<SimSystem> SimSystemAttach(const std::string &path, std::string *error) {
  try {
    if (path.empty()) {
      if (!inMemorySystem() && !SimSystemReplaceInMemory(kSimRelease46C, error))
        return nullptr;
      return inMemorySystem();
    }
    std::weak_ptr<SimSystem> &slot = openFiles()[path];
    if (std::shared_ptr<SimSystem> open = slot.lock())
      return open;
    std::shared_ptr<SimSystem> system = SimSystemOpen(path, kSimRelease46C, error);
    if (system)
      slot = system;
    else
      openFiles().erase(path);
    return system;
  } catch (const std::bad_alloc &) {
    *error = "no memory for the simulated system";
    return nullptr;
  }
}

uint32_t SimSystemConnect(SimSystem &system) {
  uint32_t id = ++lastConnection;
  connectionOf(system, id);
  return id;
}

bool SimSystemServe(SimSystem &system, uint32_t connection, std::string_view request,
                    WirePieces *reply) {
  if (system.shutDown)
    return false;
  try {
    std::lock_guard<std::mutex> guard(system.serveLock);
    *reply = serveRequest(system, connection, request);
  } catch (const std::bad_alloc &) {
    *reply = noRoll();
  }
  return true;
}

bool SimSystemServeMessage(SimSystem &system, SimDb &db, uint32_t connection,
                           const WireMessage &message, size_t requestSize, WirePieces *reply,
                           const SimLogonProof *proof) {
  if (system.shutDown)
    return false;
  try {
    *reply = serveMessage(system, db, connection, message, requestSize, proof);
  } catch (const std::bad_alloc &) {
    // A call's transaction is rolled back by its end; nothing else is open.
    *reply = noRoll();
  }
  return true;
}

bool SimSystemOpenWorkDb(SimSystem &system, SimDb *db, std::string *error) {
  if (!system.memoryName.empty())
    return db->OpenMemory(system.memoryName, error);
  {
    // Readers go on beside a writer in a file with a write-ahead log. The
    // mode stays with the file; where it cannot be set now (another
    // process is in a transaction) the work processes take turns as the
    // rollback journal lets them, which is slower but as correct.
    std::lock_guard<std::mutex> guard(system.serveLock);
    system.db.Execute("PRAGMA journal_mode=WAL", nullptr);
    system.db.ClearFailure();
  }
  return db->Open(system.path, false, error);
}

std::string SimSystemUser(SimSystem &system, uint32_t connection) {
  std::lock_guard<std::mutex> guard(system.connectionsLock);
  auto it = system.connections.find(connection);
  return it != system.connections.end() && it->second.loggedOn ? it->second.logon.user
                                                               : std::string();
}

void SimSystemDisconnect(SimSystem &system, uint32_t connection) {
  std::lock_guard<std::mutex> guard(system.connectionsLock);
  system.connections.erase(connection);
}

void SimSystemLogonHash(SimDb &db, const WireMessage &message, SimLogonProof *proof) {
  if (message.kind != kWireLogon)
    return;
  try {
    proof->hash = SimLogonStoredHash(db, message.logon);
  } catch (const std::bad_alloc &) {
    // Without a proof the logon checks its password itself.
  }
}

void SimSystemLogonProve(const WireMessage &message, SimLogonProof *proof) {
  if (message.kind != kWireLogon || proof->hash.empty())
    return;
  try {
    proof->matches = SimLogonMatches(message.logon.password, proof->hash);
  } catch (const std::bad_alloc &) {
    proof->hash.clear();
  }
}
