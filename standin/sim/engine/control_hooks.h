// SimControlHooks: the hooks through which the system feeds the test
// controls of engine/control.h (call counters, read work, dropped
// connections).
//
// Owns: nothing beyond engine/control.cpp's process-wide state.
#ifndef VORTEL_SIM_ENGINE_CONTROL_HOOKS_H
#define VORTEL_SIM_ENGINE_CONTROL_HOOKS_H

#include <cstdint>
#include <string>

class SimDb;

// Counts one served call of function.
void SimControlCountCall(const std::string &function);

// Adds the steps of one RFC_READ_TABLE query (SimStatement::TakeSteps).
void SimControlCountReadSteps(uint64_t steps);

// Runs the test's call hook (SimControlSetCallHook), if any, after a call
// of function that db served.
void SimControlAfterCall(SimDb &db, const std::string &function);

// 1 when connection has been dropped.
bool SimControlIsDropped(uint32_t connection);

#endif
