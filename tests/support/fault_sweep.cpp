#include "tests/support/fault_sweep.h"

#include "core/allocator.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Set while this thread runs an attempt: its operator new then counts
// against the armed position too, and the blocks it hands out are marked as
// the operation's. Other threads (a server a test started) and the test's
// own steps allocate unhindered and uncounted.
thread_local bool injectNew = false;
// Marked blocks taken and not yet released by this thread.
thread_local long liveNewBlocks = 0;
// operator new calls this thread failed on purpose. Kept apart from
// AllocatorFailures, which the library consults to tell a lack of memory
// from other failures: the library must learn of these the way it would in
// production, from the RFC library's answers.
thread_local long newFailures = 0;

// The attempt now running, counted from 1; blocks it takes carry its number.
thread_local unsigned long attemptNumber = 0;
// The attempt whose blocks are watched, and how many of them are live: a
// run that leaves blocks behind is watched through its repeat.
thread_local unsigned long watchedAttempt = 0;
thread_local long watchedLive = 0;

// Each block starts with a header that says whether an attempt took it, and
// which, so that releasing it later (in cleanup, or in a later attempt) is
// counted only for blocks that were counted when taken.
struct BlockHeader {
  unsigned mark;
  unsigned long attempt;
};
constexpr size_t kHeader = alignof(std::max_align_t);
static_assert(sizeof(BlockHeader) <= kHeader, "the header fits before the block's alignment");
constexpr unsigned kMarked = 0x5eed0001u, kUnmarked = 0x5eed0000u;

void *newBlock(size_t size) {
  if (injectNew && AllocatorFaultDue()) {
    ++newFailures;
    throw std::bad_alloc();
  }
  auto *raw = static_cast<unsigned char *>(std::malloc(size + kHeader));
  if (!raw)
    throw std::bad_alloc();
  BlockHeader header{injectNew ? kMarked : kUnmarked, attemptNumber};
  std::memcpy(raw, &header, sizeof header);
  if (injectNew) {
    ++liveNewBlocks;
    watchedLive += attemptNumber == watchedAttempt ? 1 : 0;
  }
  return raw + kHeader;
}

void *newBlockOrNull(size_t size) noexcept {
  try {
    return newBlock(size);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

void deleteBlock(void *block) noexcept {
  if (!block)
    return;
  unsigned char *raw = static_cast<unsigned char *>(block) - kHeader;
  BlockHeader header;
  std::memcpy(&header, raw, sizeof header);
  if (header.mark == kMarked) {
    --liveNewBlocks;
    watchedLive -= header.attempt == watchedAttempt ? 1 : 0;
  }
  std::free(raw);
}

} // namespace

// The program's operator new: the standard library's containers, the RFC
// library, the codec and the simulated system all draw from here, so a sweep
// fails their allocations in the same count as the allocator's.
void *operator new(size_t size) { return newBlock(size); }
void *operator new[](size_t size) { return newBlock(size); }
void *operator new(size_t size, const std::nothrow_t &) noexcept { return newBlockOrNull(size); }
void *operator new[](size_t size, const std::nothrow_t &) noexcept { return newBlockOrNull(size); }
void operator delete(void *block) noexcept { deleteBlock(block); }
void operator delete[](void *block) noexcept { deleteBlock(block); }
void operator delete(void *block, size_t) noexcept { deleteBlock(block); }
void operator delete[](void *block, size_t) noexcept { deleteBlock(block); }
void operator delete(void *block, const std::nothrow_t &) noexcept { deleteBlock(block); }
void operator delete[](void *block, const std::nothrow_t &) noexcept { deleteBlock(block); }

FaultInjectionPause::FaultInjectionPause() : was_(injectNew) { injectNew = false; }
FaultInjectionPause::~FaultInjectionPause() { injectNew = was_; }

long FaultLiveBlocks() { return AllocatorLiveBlocks() + liveNewBlocks; }

namespace {

const char *modeName(FaultMode mode) { return mode == FaultMode::kOnce ? "failing once" : "failing from then on"; }

void arm(FaultMode mode, long position) {
  if (mode == FaultMode::kOnce)
    AllocatorFailAt(position);
  else
    AllocatorFailFrom(position);
}

// Failed checks recorded so far by the running test: a check that fails
// inside a step ends the mode, as a refused outcome does.
int failedChecks() {
  const testing::TestResult *result = testing::UnitTest::GetInstance()->current_test_info()->result();
  int failed = 0;
  for (int i = 0; i < result->total_part_count(); ++i)
    failed += result->GetTestPartResult(i).failed() ? 1 : 0;
  return failed;
}

std::string hex(ErrorCode code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(code));
  return text;
}

struct RunVerdict {
  FaultRun run;
  bool escaped; // an exception left the attempt
  bool accepted;
  long leaked; // blocks left behind (negative: released beyond what the run took)
  bool checksFailed;
  long ownLive; // operator new blocks this attempt took and nothing released
  bool good() const { return !escaped && accepted && leaked == 0 && !checksFailed; }
  // Whether every block left behind is one the attempt took with operator
  // new, on a run that is good otherwise.
  bool leftOnlyOwnBlocks() const { return !escaped && accepted && !checksFailed && leaked > 0 && leaked == ownLive; }
  std::string reasons() const {
    std::string text;
    if (escaped)
      text += " an exception escaped the operation;";
    else if (!accepted)
      text += " outcome refused (last code " + hex(run.code) + ");";
    if (leaked != 0)
      text += " " + std::to_string(leaked) + " block(s) left behind;";
    if (checksFailed)
      text += " a check in the steps failed (above);";
    return text;
  }
};

// watch: count the blocks this attempt takes that stay live (watchedLive)
// until the next watched attempt.
RunVerdict runAt(const FaultSteps &steps, FaultMode mode, long position, bool watch) {
  SCOPED_TRACE(steps.what + ": allocation " + std::to_string(position) + " " + modeName(mode));
  int checksBefore = failedChecks();
  long live = FaultLiveBlocks();
  if (steps.prepare)
    steps.prepare();
  ErrorSet(0);
  long failures = AllocatorFailures() + newFailures;
  bool escaped = false;
  ++attemptNumber;
  if (watch) {
    watchedAttempt = attemptNumber;
    watchedLive = 0;
  }
  arm(mode, position);
  injectNew = steps.failOperatorNew;
  try {
    steps.attempt();
  } catch (...) {
    escaped = true;
  }
  injectNew = false;
  AllocatorFailAt(0);
  FaultRun run{mode, position, AllocatorFailures() + newFailures != failures, ErrorGetLast(), escaped};
  bool accepted = !escaped && steps.accept(run);
  if (steps.cleanup)
    steps.cleanup();
  return {run, escaped, accepted, FaultLiveBlocks() - live, failedChecks() != checksBefore,
          watch ? watchedLive : 0};
}

// A run that left behind only blocks of its own may have taken, for the
// first time in the process, a path on which the code makes something once
// and keeps it for good (a type installed in the RFC library's registry
// for the layout that path reads): the warm-up before the sweep could not
// take every path. The same position is run again: when the repeat is good
// and none of the first run's blocks was released, they are kept for good,
// not lost, and the first run counts as good. A leak leaks again on the
// repeat; a block that a later call replaces (a buffer kept between calls)
// is released by it.
bool keptForGood(const FaultSteps &steps, FaultMode mode, long position, const RunVerdict &first) {
  if (!first.leftOnlyOwnBlocks())
    return false;
  RunVerdict repeat = runAt(steps, mode, position, false);
  return repeat.good() && watchedLive == first.ownLive;
}

// One run with nothing armed before the sweep, so that what the code under
// test makes once per process (a cache, a registry) is made outside the
// counted runs.
void warmUp(const FaultSteps &steps) {
  if (steps.prepare)
    steps.prepare();
  try {
    steps.attempt();
  } catch (...) {
  }
  if (steps.cleanup)
    steps.cleanup();
}

FaultModeSummary sweepMode(const FaultSteps &steps, FaultMode mode) {
  FaultModeSummary summary;
  while (summary.positions < steps.limit) {
    long position = ++summary.positions;
    RunVerdict verdict = runAt(steps, mode, position, true);
    if (keptForGood(steps, mode, position, verdict)) {
      ++summary.keptForGood;
      verdict.leaked = 0;
    }
    summary.escapes += verdict.escaped ? 1 : 0;
    summary.leaks += verdict.leaked != 0 ? 1 : 0;
    if (!verdict.good()) {
      summary.firstFailure = position;
      ADD_FAILURE() << steps.what << ": allocation " << position << " " << modeName(mode) << ":"
                    << verdict.reasons();
      return summary;
    }
    if (!verdict.run.injected) {
      summary.clean = true;
      if (position == 1)
        ADD_FAILURE() << steps.what << ": the attempt made no allocation, so there was nothing to fail";
      return summary;
    }
  }
  ADD_FAILURE() << steps.what << ": " << modeName(mode) << ", every one of " << steps.limit
                << " positions still reached an armed failure";
  return summary;
}

} // namespace

FaultSweepSummary SweepFaultSteps(const FaultSteps &steps) {
  if (!steps.attempt || !steps.accept) {
    ADD_FAILURE() << steps.what << ": a sweep needs an attempt and an accept";
    return {};
  }
  warmUp(steps);
  FaultSweepSummary summary{sweepMode(steps, FaultMode::kOnce), sweepMode(steps, FaultMode::kPersistent)};
  FaultSweepRecord(steps.what, summary, steps.failOperatorNew);
  return summary;
}

std::vector<FaultSweepRecordLine> &FaultSweepRecords() {
  static std::vector<FaultSweepRecordLine> records;
  return records;
}

void FaultSweepRecord(const std::string &what, const FaultSweepSummary &summary, bool failOperatorNew) {
  FaultSweepRecords().push_back({what, summary, failOperatorNew});
}

namespace {

// At the end of a test program that swept, one line per sweep on standard
// output: positions run in each mode, runs an exception escaped from and
// runs that left blocks behind (scripts/fault_report.sh sums them up).
class SweepReport : public testing::Environment {
public:
  void TearDown() override {
    for (const FaultSweepRecordLine &line : FaultSweepRecords()) {
      const FaultModeSummary &once = line.summary.once, &persistent = line.summary.persistent;
      std::printf("fault sweep: %s%s | once %ld%s | from then on %ld%s | escapes %ld | leaks %ld | kept for good %ld\n",
                  line.what.c_str(), line.failOperatorNew ? "" : " (allocator only)", once.positions, once.clean ? "" : " (not clean)", persistent.positions,
                  persistent.clean ? "" : " (not clean)", once.escapes + persistent.escapes,
                  once.leaks + persistent.leaks, once.keptForGood + persistent.keptForGood);
    }
    std::fflush(stdout);
  }
};

const bool kReportRegistered = (testing::AddGlobalTestEnvironment(new SweepReport), true);

} // namespace

bool FaultResultAcceptable(FaultResult result, const FaultRun &run, const std::set<ErrorCode> &codes,
                           ErrorCode cleanCode) {
  if (!run.injected)
    return result == FaultResult::kWhole && run.code == cleanCode;
  return result != FaultResult::kFailed || codes.count(run.code) == 1;
}

bool FaultCodeAtPosition(bool made, const FaultRun &run, const std::vector<ErrorCode> &codes) {
  if (run.position > static_cast<long>(codes.size()))
    return made && !run.injected && run.code == 0;
  return !made && run.injected && run.code == codes[run.position - 1];
}
