// SimControl: counters, dropped connections, new systems.
#include "sim/engine/control.h"

#include "sim/engine/control_hooks.h"
#include "sim/engine/db.h"
#include "sim/engine/store.h"
#include "sim/engine/system.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>

namespace {

// The counters and the dropped connections are reached from every work
// process of a served system at once, and from the tests' threads.
std::mutex &controlLock() {
  static std::mutex lock;
  return lock;
}

std::map<std::string, long> &callCounts() {
  static std::map<std::string, long> counts;
  return counts;
}

// Atomic: a served system counts from the threads of its connections.
std::atomic<uint64_t> readSteps{0};

SimControlCallHook &callHook() {
  static SimControlCallHook hook;
  return hook;
}

std::set<uint32_t> &droppedConnections() {
  static std::set<uint32_t> dropped;
  return dropped;
}

} // namespace

void SimControlCountCall(const std::string &function) {
  std::lock_guard<std::mutex> guard(controlLock());
  ++callCounts()[function];
}

void SimControlSetCallHook(SimControlCallHook hook) {
  std::lock_guard<std::mutex> guard(controlLock());
  callHook() = std::move(hook);
}

void SimControlAfterCall(SimDb &db, const std::string &function) {
  SimControlCallHook hook;
  {
    std::lock_guard<std::mutex> guard(controlLock());
    hook = callHook();
  }
  if (!hook)
    return;
  hook(db, function);
  db.ClearFailure(); // the hook's own failures are the test's to see, not the next call's
}

bool SimControlIsDropped(uint32_t connection) {
  std::lock_guard<std::mutex> guard(controlLock());
  return droppedConnections().count(connection) != 0;
}

long SimControlCallCount(const std::string &function) {
  std::lock_guard<std::mutex> guard(controlLock());
  auto it = callCounts().find(function);
  return it == callCounts().end() ? 0 : it->second;
}

void SimControlCountReadSteps(uint64_t steps) { readSteps += steps; }

uint64_t SimControlReadSteps() { return readSteps; }

void SimControlResetCounts() {
  std::lock_guard<std::mutex> guard(controlLock());
  callCounts().clear();
  readSteps = 0;
}

void SimControlDropConnection(uint32_t handle) {
  std::lock_guard<std::mutex> guard(controlLock());
  droppedConnections().insert(handle);
}

bool SimControlNewSystem(const std::string &release, std::string *error) {
  if (!SimStoreReleaseKnown(release)) {
    *error = "unknown release (46C or 31I)";
    return false;
  }
  return SimSystemReplaceInMemory(release, error);
}

bool SimControlCreateDatabase(const std::string &path, const std::string &release,
                              std::string *error) {
  if (!SimStoreReleaseKnown(release)) {
    *error = "unknown release (46C or 31I)";
    return false;
  }
  // Looked at, not opened: opening a FIFO would block.
  if (SimDbFileKindOf(path) == SimDbFileKind::kRegular) {
    *error = "the file exists already";
    return false;
  }
  bool created = false;
  {
    SimDb db;
    if (!db.Open(path, true, error))
      return false;
    created = SimStoreCreate(db, release, error);
  }
  if (!created)
    std::remove(path.c_str());
  return created;
}
