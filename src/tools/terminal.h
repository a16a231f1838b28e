// Terminal: the platform calls of the command-line tools, kept in one place.
//
// Owns nothing; the caller owns every buffer it passes.
#ifndef VORTEL_TOOLS_TERMINAL_H
#define VORTEL_TOOLS_TERMINAL_H

#include <cstddef>
#include <cstdio>

// 1 when stream is connected to a terminal (console), else 0.
int TerminalIsInteractive(std::FILE *stream);

// Reads one line from standard input into buffer (size bytes, always
// terminated), without its line end ("\n" or "\r\n"). A longer line is cut
// and *cut set to 1 (0 otherwise); the rest of the line is read and dropped.
// The number of characters stored (a NUL read from the input counts, so a
// caller can tell it from the terminator), or -1 at end of input with
// nothing read.
long TerminalReadLine(char *buffer, size_t size, int *cut);

// Writes prompt to the standard error stream, reads one line from standard
// input with echo switched off (as TerminalReadLine does), and restores
// the echo, also when an interrupt, hangup, quit or termination signal ends
// the process at the prompt.
long TerminalReadHidden(const char *prompt, char *buffer, size_t size, int *cut);

#endif
