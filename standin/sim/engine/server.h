// SimServer: the byte-level entry point of the simulated R/3 system, as the
// transports of the RFC library reach it.
//
// A system keeps its data in an SQLite database: a file (created and seeded
// when new) or, for an empty path, the process's in-memory system, seeded
// with the demo data on first use and kept until the process ends or a test
// replaces it (engine/control.h). Requests and replies are whole messages of
// wire/wire.h, a reply in pieces. A connection is a number that the system
// hands out (SimSystemConnect), unique in the process whichever transport
// asks, so that embedded and served connections of one process never
// collide; the system remembers its logon until the close message.
//
// Owns: the systems and their connections. Callers own the message bytes.
#ifndef VORTEL_SIM_ENGINE_SERVER_H
#define VORTEL_SIM_ENGINE_SERVER_H

#include "wire/wire.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct SimSystem;

// The system whose data lives in path ("" = in memory); null with *error set
// when the file cannot be opened or is not a simulated system's database.
std::shared_ptr<SimSystem> SimSystemAttach(const std::string &path, std::string *error);

// A new connection to system, with a number no other connection of the
// process has had.
uint32_t SimSystemConnect(SimSystem &system);

// Serves one request of connection into *reply, in pieces (see
// WirePieces), one request of the process at a time on the system's own
// database connection. false when the system is gone (replaced by a test):
// no reply then.
bool SimSystemServe(SimSystem &system, uint32_t connection, std::string_view request,
                    WirePieces *reply);

// Forgets connection (after its close message, or when the transport ends).
void SimSystemDisconnect(SimSystem &system, uint32_t connection);

#endif
