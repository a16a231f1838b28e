// Internal tables (It*): the library's growable tables of fixed-length lines.
//
// Lines live in blocks that never move, so a line's address stays valid
// until ItFree or ItDelete. A new line is zero-filled. Handles are checked
// against the set of live tables: a null, deleted or unknown handle gives 0
// or null from every operation instead of touching freed memory.
//
// Owns: every table and its lines until ItDelete. The It* operations
// themselves are declared in core/rfc_binding.h; this header adds what the
// rest of the library needs.
#ifndef VORTEL_RFC_ITAB_H
#define VORTEL_RFC_ITAB_H

#include "core/rfc_binding.h"

// 1 when itab is a live internal table, else 0.
int ItIsLive(ItHandle itab);

#endif
