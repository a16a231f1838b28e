#include "driver/run.h"

// The logon is not wired in yet, so every run ends the way a failed logon
// without connection parameters does: the session's (empty) message on a
// line of its own, and exit code 1.
int RunInvocation(Settings *, FILE *err) {
  std::fputs("\n", err);
  return kExitFailure;
}
