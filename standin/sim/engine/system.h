// SimSystem: one simulated R/3 system: its database, its connections and
// the dispatch of request messages (engine/server.h is the entry point that
// the transports see; this header is for the system's own modules and the
// test controls).
//
// Owns: the database, the logon state and the uncommitted work of each
// connection.
#ifndef VORTEL_SIM_ENGINE_SYSTEM_H
#define VORTEL_SIM_ENGINE_SYSTEM_H

#include "sim/engine/call.h"
#include "sim/engine/db.h"
#include "sim/engine/server.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

struct SimLogonProof; // engine/logon.h

struct SimConnection {
  bool loggedOn = false;
  SimLogonInfo logon;
  std::shared_ptr<SimReadCursors> readCursors; // see SimCall
  SimLuw luw;                                  // uncommitted work, engine/luw.h
};

// The system's state shared by the requests that run at once (a server's
// work processes, each on a database connection of its own): the map of
// connections under connectionsLock; each connection's state belongs to
// the one request of that connection that runs. Embedded callers share db
// and take serveLock for each request.
struct SimSystem {
  SimDb db;
  std::string path;       // the SIMDB file; "" in memory
  std::string memoryName; // the in-memory database's name, for more connections to it
  std::string release;
  std::string sysid;
  std::atomic<bool> shutDown{false}; // replaced by a new system: every connection is gone
  std::mutex serveLock;
  std::mutex connectionsLock;
  std::map<uint32_t, SimConnection> connections;
};

// Opens (creating and seeding when new) a system on path; release applies
// to a system created now. null with *error set.
std::unique_ptr<SimSystem> SimSystemOpen(const std::string &path, const std::string &release,
                                         std::string *error);

// Serves a decoded request of connection on db, a database connection of
// the system's own (SimSystemOpenWorkDb) that no other request uses
// meanwhile; otherwise as SimSystemServe. Requests of different
// connections may run at once, each on its own db.
bool SimSystemServeMessage(SimSystem &system, SimDb &db, uint32_t connection,
                           const WireMessage &message, size_t requestSize, WirePieces *reply,
                           const SimLogonProof *proof);

// Opens one more connection to system's database into *db: to the file,
// which is switched to a write-ahead log first so that readers run beside
// a writer, or to the in-memory database. false with *error set.
bool SimSystemOpenWorkDb(SimSystem &system, SimDb *db, std::string *error);

// The user connection is logged on as ("" before a logon).
std::string SimSystemUser(SimSystem &system, uint32_t connection);

// A logon's password checked in two steps, so that a server can compute
// the costly hash outside any lock: SimSystemLogonHash reads the hash that
// the logon in message must match into proof->hash, on db; then
// SimSystemLogonProve, anywhere, checks the password against it. Nothing
// of the password is kept. A message that is no logon leaves proof as it
// is.
void SimSystemLogonHash(SimDb &db, const WireMessage &message, SimLogonProof *proof);
void SimSystemLogonProve(const WireMessage &message, SimLogonProof *proof);

// Replaces the process's in-memory system with a new one of release; the
// connections to the old one are gone. false with *error set.
bool SimSystemReplaceInMemory(const std::string &release, std::string *error);

#endif
