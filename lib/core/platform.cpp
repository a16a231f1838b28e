/*
 * Flushes a stream, then on Windows alone sets its descriptor to binary or text mode.
 */
#include "core/platform.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

int PlatformSetBinaryMode(std::FILE *stream, int binary) {
  if (std::fflush(stream) != 0)
    return 0;
#ifdef _WIN32
  return _setmode(_fileno(stream), binary ? _O_BINARY : _O_TEXT) != -1 ? 1 : 0;
#else
  (void)binary;
  return 1;
#endif
}
