// vortel: calls one remote-enabled function module of an R/3 system.
#include "core/process_guard.h"
#include "driver/options.h"
#include "driver/run.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
  ProcessGuardSecrets();  // the connection string may hold a password
  ProcessGuardSizeLimit(); // a file cut at the size limit is a failed write
  Settings settings;
  int code = kExitFailure;
  switch (OptionsScan(argc, argv, &settings, stdout, stderr)) {
  case kOptionsUsage:
    code = kExitSuccess;
    break;
  case kOptionsExit:
    code = kExitFailure;
    break;
  case kOptionsRun:
    code = RunInvocation(&settings, stdin, stdout, stderr);
    break;
  }
  OptionsDestroy(&settings);
  std::exit(code);
}
