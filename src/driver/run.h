// Run: one invocation of vortel after the option scan, from logon to the
// last output file: logon, field texts in the logon language, the function
// object from the interface R/3 reports, import values, input tables, the
// call, the table outputs and then the export outputs, logoff.
//
// Owns, for the length of RunInvocation: the session and its function
// objects, all released before it returns. The settings stay the caller's
// (the field texts fill the requests' dictTable and dictField), except the
// connection string: the logon may leave a password there in the clear, so
// the run wipes and releases it right after the logon (connectionString is
// null afterwards).
#ifndef VORTEL_DRIVER_RUN_H
#define VORTEL_DRIVER_RUN_H

#include "driver/options.h"

#include <cstdio>

// Exit codes of the command.
enum RunExitCode {
  kExitSuccess = 0,      // the run reached its end (or the usage text was asked for)
  kExitFailure = 1,      // the run stopped before or at the call: command line, logon,
                         // interface, import value, input table, the call itself
  kExitOutputFailed = 2, // the call ran, but an output could not be written whole
  kExitNotKept = 3,      // -K: the call ran and its outputs were written, but nothing
                         // of its work was kept: rolled back, or the commit failed
  kExitOutcomeUnknown = 4, // -K: the call ran and its outputs were written, but the
                           // connection failed after the commit was sent: the work
                           // may have been kept
};

// Runs the call that settings describe and returns the exit code. Input
// table files named "-" are read from in, output files named "-" written to
// out; every message goes to err.
int RunInvocation(Settings *settings, std::FILE *in, std::FILE *out, std::FILE *err);

#endif
