// Runs vortel's invocation inside the test process (option scan and
// RunInvocation) with captured streams, so that tests can count the remote
// calls the run makes and arm the allocator's fault seam.
//
// Owns: nothing after a call returns; results are plain values.
#ifndef VORTEL_TESTS_SUPPORT_IN_PROCESS_RUN_H
#define VORTEL_TESTS_SUPPORT_IN_PROCESS_RUN_H

#include "core/allocator.h"
#include "driver/options.h"
#include "driver/run.h"
#include "tests/support/stream_capture.h"

#include <string>
#include <vector>

struct DriverRunResult {
  int exitCode;
  std::string stdoutText;
  std::string stderrText;
};

// Scans words as vortel's arguments and runs the invocation; standard input
// reads stdinText. failAt, when not 0, arms the allocator's fault seam for
// the invocation alone (AllocatorFailAt: the failAt-th allocation of the run
// fails).
inline DriverRunResult DriverRun(const std::vector<std::string> &words,
                                 const std::string &stdinText = std::string(), long failAt = 0) {
  std::vector<std::string> copies{"vortel"};
  copies.insert(copies.end(), words.begin(), words.end());
  std::vector<char *> argv;
  for (std::string &word : copies)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  StreamCapture in, out, err;
  std::fputs(stdinText.c_str(), in.file());
  std::rewind(in.file());
  Settings settings;
  int code = kExitFailure;
  if (OptionsScan(static_cast<int>(copies.size()), argv.data(), &settings, out.file(), err.file()) ==
      kOptionsRun) {
    if (failAt != 0)
      AllocatorFailAt(failAt);
    code = RunInvocation(&settings, in.file(), out.file(), err.file());
    if (failAt != 0)
      AllocatorFailAt(0);
  }
  OptionsDestroy(&settings);
  return {code, out.text(), err.text()};
}

#endif
