// Util: the ABAP type letter table.
#ifndef VORTEL_CORE_UTIL_H
#define VORTEL_CORE_UTIL_H

#include <cstdint>

// RFC type code for an ABAP type letter (case-sensitive: C N I P X D T F s b);
// 0 (character) after recording kErrorUtilNotFound for any other letter.
uint32_t UtilTypeFromLetter(char letter);

#endif
