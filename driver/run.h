// Run: one invocation of vortel after the option scan, from logon to the
// last output file.
//
// Owns: nothing; settings stay the caller's.
#ifndef VORTEL_DRIVER_RUN_H
#define VORTEL_DRIVER_RUN_H

#include "driver/options.h"

#include <cstdio>

// Exit codes of the command.
enum RunExitCode {
  kExitSuccess = 0,      // the run reached its end (or the usage text was asked for)
  kExitFailure = 1,      // the run stopped: bad command line, logon, call, input
  kExitOutputFailed = 2, // the call ran, but an output could not be written
};

// Runs the call that settings describe, writing messages to err; returns
// the exit code.
int RunInvocation(Settings *settings, FILE *err);

#endif
