/*
 * Turns off core dumps with a zero core size limit and, on Linux, the dumpable flag, and ignores
 * SIGXFSZ except on Windows.
 */
#include "core/process_guard.h"

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#endif
#ifdef __linux__
#include <sys/prctl.h>
#endif

void ProcessGuardSecrets(void) {
#ifndef _WIN32
  struct rlimit none = {0, 0};
  setrlimit(RLIMIT_CORE, &none);
#endif
#ifdef __linux__
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}

void ProcessGuardSizeLimit(void) {
#ifndef _WIN32
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}
