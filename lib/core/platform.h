// Platform: the mode of an open stream, where systems differ, for both
// commands (vortel's data files on standard output, vortel-table's rows).
//
// Owns nothing; the caller keeps its streams.
#ifndef VORTEL_CORE_PLATFORM_H
#define VORTEL_CORE_PLATFORM_H

#include <cstdio>

// Switches an already open stream (standard output) between binary mode
// (binary nonzero: bytes pass unchanged) and text mode (a line feed is
// written as the platform's line end). Flushes the stream first. Where text
// and binary mode are the same (POSIX) it only flushes. 1, or 0 when the
// flush or the switch failed.
int PlatformSetBinaryMode(std::FILE *stream, int binary);

#endif
