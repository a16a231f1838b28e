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

#include <map>
#include <memory>
#include <string>

struct SimConnection {
  bool loggedOn = false;
  SimLogonInfo logon;
  std::shared_ptr<SimReadCursors> readCursors; // see SimCall
  SimLuw luw;                                  // uncommitted work, engine/luw.h
};

struct SimSystem {
  SimDb db;
  std::string release;
  std::string sysid;
  bool shutDown = false; // replaced by a new system: every connection is gone
  std::map<uint32_t, SimConnection> connections;
};

// Opens (creating and seeding when new) a system on path; release applies
// to a system created now. null with *error set.
std::unique_ptr<SimSystem> SimSystemOpen(const std::string &path, const std::string &release,
                                         std::string *error);

// Replaces the process's in-memory system with a new one of release; the
// connections to the old one are gone. false with *error set.
bool SimSystemReplaceInMemory(const std::string &release, std::string *error);

#endif
