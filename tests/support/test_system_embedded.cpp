// TestSystem on the embedded simulated system: its own controls.
#include "tests/support/test_system.h"

#include "sim/engine/control.h"

// Backs the test-system calls with the in-process simulator's controls: each TestSystemUse builds
// a fresh system of the release and zeroes its counts, and logon strings pass through unchanged.
bool TestSystemIsServed() { return false; }

bool TestSystemUse(const std::string &release, std::string *error) {
  if (!SimControlNewSystem(release, error))
    return false;
  // Counts restart only once the new system exists.
  SimControlResetCounts();
  return true;
}

std::string TestSystemLogon(const std::string &logon) { return logon; }

long TestSystemCallCount(const std::string &function) { return SimControlCallCount(function); }

void TestSystemResetCounts() { SimControlResetCounts(); }

void TestSystemDropConnection(uint32_t handle) { SimControlDropConnection(handle); }
