// Fault sweep: runs one operation with its 1st, 2nd, 3rd, ... allocation
// failing, in two modes, and checks every run: the outcome is one the test
// accepts, no exception escapes and no block is left behind.
//
// An allocation is a block from the project's allocator or from operator
// new, counted in one sequence: the test support replaces the program's
// operator new, which throws std::bad_alloc at the armed position while the
// sweeping thread runs an attempt. Blocks left behind are counted for both:
// every block of the allocator, and the operator new blocks an attempt took
// (what the test's own steps take with operator new is not counted).
//
// A sweep is given as steps. prepare (optional) runs first, with nothing
// armed; the failure is armed; attempt runs the operation and returns its
// outcome; the failure is disarmed; accept judges the outcome with what the
// run recorded; cleanup (optional) releases what prepare and attempt made.
// The live blocks after cleanup must equal those before prepare.
//
// Before the first position the steps run once with nothing armed, so that
// what the code makes once per process is not taken for a leak. A failure
// can lead the code onto a path that warm-up did not take, where it makes
// such a thing for the first time (a type installed for the layout that
// path reads): a run that leaves behind only operator new blocks of its own
// is run again at the same position, and when the repeat is good and none
// of the first run's blocks was released, they are kept for good, not lost.
// A leak leaks again on the repeat, and a block that a later call replaces
// is released by it, so both are still reported.
//
// Each mode ends at the first run in which no allocation failed: the armed
// position lay beyond the operation's allocations, so that run is the
// operation's clean result and accept must demand it whole. A run that is
// refused, leaves blocks behind or fails a check made inside a step ends the
// mode as well, and is reported through a test failure that names the sweep,
// the mode and the position; checks inside the steps carry the same names.
//
// Owns: nothing. The steps, their outcome and whatever it points to are the
// caller's; cleanup is where the caller releases them.
#ifndef VORTEL_TESTS_SUPPORT_FAULT_SWEEP_H
#define VORTEL_TESTS_SUPPORT_FAULT_SWEEP_H

#include "core/error.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

enum class FaultMode {
  kOnce,       // the n-th allocation fails, later ones succeed again
  kPersistent, // the n-th allocation and every one after it fail
};

// What accept learns about one run besides the outcome.
struct FaultRun {
  FaultMode mode;
  long position; // the allocation armed to fail, counted from the start of attempt
  bool injected; // an allocation failed during attempt; false on the clean run
  ErrorCode code; // ErrorGetLast() after attempt; the store is cleared before it
  bool escaped = false; // an exception left attempt; accept is not asked then
};

struct FaultModeSummary {
  long positions = 0;    // runs made, the clean run included
  long firstFailure = 0; // the position that ended the mode badly; 0 when none did
  bool clean = false;    // a run without an injected failure was reached
  long escapes = 0;      // runs an exception escaped from
  long leaks = 0;        // runs that left blocks behind
  long keptForGood = 0;  // runs whose blocks left behind the code keeps for good (see SweepFaults)
};

struct FaultSweepSummary {
  FaultModeSummary once;
  FaultModeSummary persistent;
};

// Positions tried per mode before a sweep gives up on an operation that
// never runs clean.
constexpr long kFaultSweepLimit = 10000;

template <typename Outcome> struct FaultSweep {
  std::string what; // names the sweep in failure messages
  std::function<void()> prepare;
  std::function<Outcome()> attempt;
  std::function<bool(const Outcome &, const FaultRun &)> accept;
  std::function<void(Outcome &)> cleanup;
  long limit = kFaultSweepLimit;
  // false: only the allocator's blocks are failed and counted, for a sweep
  // whose code under test still keeps operator new blocks past a failed run.
  bool failOperatorNew = true;
};

// A sweep with the outcome kept out of sight: what SweepFaults reduces every
// FaultSweep to.
struct FaultSteps {
  std::string what;
  std::function<void()> prepare;
  std::function<void()> attempt;
  std::function<bool(const FaultRun &)> accept;
  std::function<void()> cleanup;
  long limit = kFaultSweepLimit;
  bool failOperatorNew = true;
};

FaultSweepSummary SweepFaultSteps(const FaultSteps &steps);

// Blocks live now: the allocator's and the operator new blocks this
// thread's attempts took and nothing released yet.
long FaultLiveBlocks();

// While one exists, this thread's operator new does not count against the
// armed position: for test code inside an attempt (copying a captured
// stream) that is no part of the operation swept.
class FaultInjectionPause {
public:
  FaultInjectionPause();
  ~FaultInjectionPause();
  FaultInjectionPause(const FaultInjectionPause &) = delete;
  FaultInjectionPause &operator=(const FaultInjectionPause &) = delete;

private:
  bool was_;
};

// Every sweep this process ran, in order: what it swept and what each mode
// did, for a report per family of operations.
struct FaultSweepRecordLine {
  std::string what;
  FaultSweepSummary summary;
  bool failOperatorNew;
};
std::vector<FaultSweepRecordLine> &FaultSweepRecords();
void FaultSweepRecord(const std::string &what, const FaultSweepSummary &summary, bool failOperatorNew);

// Runs the sweep in both modes, once first; reports each mode's first bad
// position through a test failure and returns what each mode did.
template <typename Outcome> FaultSweepSummary SweepFaults(const FaultSweep<Outcome> &sweep) {
  std::optional<Outcome> outcome;
  FaultSteps steps;
  steps.what = sweep.what;
  steps.prepare = sweep.prepare;
  steps.limit = sweep.limit;
  steps.failOperatorNew = sweep.failOperatorNew;
  if (sweep.attempt)
    steps.attempt = [&] { outcome.emplace(sweep.attempt()); };
  if (sweep.accept)
    steps.accept = [&](const FaultRun &run) { return sweep.accept(*outcome, run); };
  steps.cleanup = [&] {
    if (sweep.cleanup && outcome)
      sweep.cleanup(*outcome);
    outcome.reset();
  };
  return SweepFaultSteps(steps);
}

// How an operation's result stands after a run.
enum class FaultResult {
  kFailed,   // it reported failure
  kDegraded, // it succeeded short of whole, as its contract allows without memory
  kWhole,
};

// The result of an operation that either made what it was asked for or failed.
inline FaultResult WholeOrFailed(bool made) { return made ? FaultResult::kWhole : FaultResult::kFailed; }

// The common judgement of a result: a failure must come from an injected one
// and leave one of codes as the last code; a result short of whole must come
// from an injected failure; the clean run must give a whole result with
// cleanCode as the last code (0 when the operation records nothing).
bool FaultResultAcceptable(FaultResult result, const FaultRun &run, const std::set<ErrorCode> &codes,
                           ErrorCode cleanCode = 0);

// The judgement where each position has a code of its own: the run at
// position n must fail with codes[n - 1] as the last code, and the run after
// the last one is the clean run, which must succeed without any code.
bool FaultCodeAtPosition(bool made, const FaultRun &run, const std::vector<ErrorCode> &codes);

// A cleanup for an outcome that is a new record or null: ReleaseIfMade<Table>(TableDestroy).
template <typename T, typename Release> std::function<void(T *&)> ReleaseIfMade(Release release) {
  return [release](T *&made) {
    if (made)
      release(made);
  };
}

// A sweep over make, which returns a new record or null, judged by
// FaultCodeAtPosition; what it made is released with release.
template <typename T, typename Release>
FaultSweep<T *> RecordSweep(std::string what, std::function<T *()> make, Release release, std::vector<ErrorCode> codes) {
  FaultSweep<T *> sweep;
  sweep.what = std::move(what);
  sweep.attempt = std::move(make);
  sweep.accept = [codes](T *const &made, const FaultRun &run) { return FaultCodeAtPosition(made, run, codes); };
  sweep.cleanup = ReleaseIfMade<T>(release);
  return sweep;
}

#endif
