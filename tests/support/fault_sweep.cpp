#include "tests/support/fault_sweep.h"

#include "core/allocator.h"

#include <gtest/gtest.h>

#include <cstdio>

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
  bool accepted;
  long leaked; // blocks left behind (negative: released beyond what the run took)
  bool checksFailed;
  bool good() const { return accepted && leaked == 0 && !checksFailed; }
  std::string reasons() const {
    std::string text;
    if (!accepted)
      text += " outcome refused (last code " + hex(run.code) + ");";
    if (leaked != 0)
      text += " " + std::to_string(leaked) + " block(s) left behind;";
    if (checksFailed)
      text += " a check in the steps failed (above);";
    return text;
  }
};

RunVerdict runAt(const FaultSteps &steps, FaultMode mode, long position) {
  SCOPED_TRACE(steps.what + ": allocation " + std::to_string(position) + " " + modeName(mode));
  int checksBefore = failedChecks();
  long live = AllocatorLiveBlocks();
  if (steps.prepare)
    steps.prepare();
  ErrorSet(0);
  long failures = AllocatorFailures();
  arm(mode, position);
  steps.attempt();
  AllocatorFailAt(0);
  FaultRun run{mode, position, AllocatorFailures() != failures, ErrorGetLast()};
  bool accepted = steps.accept(run);
  if (steps.cleanup)
    steps.cleanup();
  return {run, accepted, AllocatorLiveBlocks() - live, failedChecks() != checksBefore};
}

FaultModeSummary sweepMode(const FaultSteps &steps, FaultMode mode) {
  FaultModeSummary summary;
  while (summary.positions < steps.limit) {
    long position = ++summary.positions;
    RunVerdict verdict = runAt(steps, mode, position);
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
  return {sweepMode(steps, FaultMode::kOnce), sweepMode(steps, FaultMode::kPersistent)};
}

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
