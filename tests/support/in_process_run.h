// Runs vortel's invocation inside the test process (option scan and
// RunInvocation) with captured streams, so that tests can count the remote
// calls the run makes and arm the allocator's fault seam.
//
// Owns: an InProcessRun owns its settings and captured streams until it is
// destroyed; results are plain values.
#ifndef VORTEL_TESTS_SUPPORT_IN_PROCESS_RUN_H
#define VORTEL_TESTS_SUPPORT_IN_PROCESS_RUN_H

#include "core/allocator.h"
#include "driver/options.h"
#include "driver/run.h"
#include "tests/support/fault_sweep.h"
#include "tests/support/stream_capture.h"

#include <cstdio>
#include <string>
#include <vector>

struct DriverRunResult {
  int exitCode;
  std::string stdoutText;
  std::string stderrText;
};

// One invocation inside the test process, in two steps so that a fault
// sweep can arm the allocator for the run alone: construction scans words
// as vortel's arguments (standard input will read stdinText), Run runs the
// invocation once the scan asked for it. The settings are released with the
// object.
class InProcessRun {
public:
  InProcessRun(const std::vector<std::string> &words, const std::string &stdinText) {
    std::vector<std::string> copies{"vortel"};
    copies.insert(copies.end(), words.begin(), words.end());
    std::vector<char *> argv;
    for (std::string &word : copies)
      argv.push_back(word.data());
    argv.push_back(nullptr);
    std::fputs(stdinText.c_str(), in_.file());
    std::rewind(in_.file());
    scanned_ = OptionsScan(static_cast<int>(copies.size()), argv.data(), &settings_, out_.file(), err_.file());
  }
  ~InProcessRun() { OptionsDestroy(&settings_); }
  InProcessRun(const InProcessRun &) = delete;
  InProcessRun &operator=(const InProcessRun &) = delete;

  DriverRunResult Run() {
    int code = kExitFailure;
    if (scanned_ == kOptionsRun)
      code = RunInvocation(&settings_, in_.file(), out_.file(), err_.file());
    FaultInjectionPause pause; // reading the captured streams is the test's own work
    return {code, out_.text(), err_.text()};
  }

private:
  StreamCapture in_, out_, err_;
  Settings settings_{};
  OptionsOutcome scanned_;
};

// Scans words and runs the invocation. failAt, when not 0, arms the
// allocator's fault seam for the invocation alone (AllocatorFailAt: the
// failAt-th allocation of the run fails).
inline DriverRunResult DriverRun(const std::vector<std::string> &words,
                                 const std::string &stdinText = std::string(), long failAt = 0) {
  InProcessRun run(words, stdinText);
  AllocatorFailAt(failAt);
  DriverRunResult result = run.Run();
  AllocatorFailAt(0);
  return result;
}

#endif
