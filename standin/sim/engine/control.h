// SimControl: what tests may do to the embedded simulated system.
//
// - Call counters: every call of an existing function module that a system
//   of this process serves on a logged-on connection counts once under the
//   module's name (upper case), whatever its outcome. Names that no module
//   has are not counted, so what clients send never grows the counters. And
//   the work of RFC_READ_TABLE's database queries.
// - Dropping a connection: the partner of that RFC connection handle is
//   gone: RfcCall on it fails with RFC_ERROR_COMMUNICATION, so does every
//   connection check (RFCPING) after it; RfcClose still releases the handle.
// - A new in-memory system of a chosen release (46C, the default, or 31I):
//   the next logon without SIMDB reaches it; connections to the old one are
//   gone. The in-memory system otherwise lives as long as the process, so
//   failed-logon counts and locks carry over between tests of one process.
// - A SIMDB file of a chosen release (what `vortel-sim init` does).
// - A hook run after every call a system of this process serves: a test
//   commits or deletes rows through it between two calls of a client, as
//   other sessions of R/3 do while a table is read.
//
// Owns: the process-wide counters and the set of dropped connections.
#ifndef VORTEL_SIM_ENGINE_CONTROL_H
#define VORTEL_SIM_ENGINE_CONTROL_H

#include <cstdint>
#include <functional>
#include <string>

class SimDb;

// Calls of function (upper case) served since the last reset.
long SimControlCallCount(const std::string &function);
// Sets every counter back to 0.
void SimControlResetCounts();

// The work of RFC_READ_TABLE's selects since the last reset, in steps of
// SQLite's virtual machine: it grows with the rows they go through, also
// those that the condition then leaves out.
uint64_t SimControlReadSteps();

// Makes the partner of RFC connection handle disappear.
void SimControlDropConnection(uint32_t handle);

// What runs after each call: the database connection that served it (its
// unit of work ended, so what the hook writes is committed as another
// session's work would be) and the function module's name (upper case).
// It may run on several threads at once when a served system has several
// work processes.
using SimControlCallHook = std::function<void(SimDb &db, const std::string &function)>;

// Sets the hook; an empty one removes it.
void SimControlSetCallHook(SimControlCallHook hook);

// Replaces the in-memory system with a freshly seeded one of release
// ("46C" or "31I"). false with *error set for an unknown release.
bool SimControlNewSystem(const std::string &release, std::string *error);

// Creates and seeds a SIMDB file of release at path; refuses a path that
// exists. false with *error set.
bool SimControlCreateDatabase(const std::string &path, const std::string &release,
                              std::string *error);

#endif
