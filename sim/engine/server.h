// SimServer: the byte-level entry point of the simulated R/3 system, as the
// transports of the RFC library reach it.
//
// A system keeps its data in an SQLite database: a file (created and seeded
// when new) or, for an empty path, the process's in-memory system, seeded
// with the demo data on first use and kept until the process ends or a test
// replaces it (engine/control.h). Requests and replies are whole messages of
// wire/wire.h, a reply in pieces. A connection is a number chosen by the transport, unique in
// the process; the system remembers its logon until the close message.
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
struct SimLogonProof; // engine/logon.h

// The system whose data lives in path ("" = in memory); null with *error set
// when the file cannot be opened or is not a simulated system's database.
std::shared_ptr<SimSystem> SimSystemAttach(const std::string &path, std::string *error);

// Serves one request of connection into *reply, in pieces (see
// WirePieces). false when the connection is gone (dropped by a test, or its
// system replaced): no reply then. A logon request may come with a proof of
// its password (below), so that its hash need not be computed now.
bool SimSystemServe(SimSystem &system, uint32_t connection, std::string_view request,
                    WirePieces *reply, const SimLogonProof *proof = nullptr);

// A logon's password checked in two steps, so that a server can compute
// the costly hash outside the lock that orders its requests:
// SimSystemLogonHash, in that order, reads the hash that the logon in
// request must match into proof->hash; SimSystemLogonProve, anywhere,
// checks the password against it. Nothing of the password is kept. A
// request that is no logon leaves proof as it is.
void SimSystemLogonHash(SimSystem &system, std::string_view request, SimLogonProof *proof);
void SimSystemLogonProve(std::string_view request, SimLogonProof *proof);

// Forgets connection (after its close message, or when the transport ends).
void SimSystemDisconnect(SimSystem &system, uint32_t connection);

#endif
