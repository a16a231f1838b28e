/*
 * Gives the version and RFC backend texts fixed by the build, and writes both for --version.
 */
#include "version/version.h"

// Both come from CMake (src/version/CMakeLists.txt).
#ifndef VORTEL_VERSION
#error "VORTEL_VERSION is set by the build"
#endif
#ifndef VORTEL_RFC_BACKEND_TEXT
#error "VORTEL_RFC_BACKEND_TEXT is set by the build"
#endif

const char *VersionNumber(void) { return VORTEL_VERSION; }

const char *VersionRfcBackend(void) { return VORTEL_RFC_BACKEND_TEXT; }

int VersionWrite(std::FILE *out, const char *command) {
  std::fprintf(out, "%s %s\nRFC backend: %s\n", command, VersionNumber(), VersionRfcBackend());
  // A failed fprintf sets the stream's error flag, so checking ferror after the flush catches it
  // too.
  return std::fflush(out) == 0 && !std::ferror(out) ? 1 : 0;
}
