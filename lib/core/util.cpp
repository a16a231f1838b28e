/*
 * Maps an ABAP type letter to its RFC type code by scanning a small table, falling back to the
 * character code after recording an error.
 */
#include "core/util.h"

#include "core/error.h"
#include "core/rfc_binding.h"

namespace {

struct LetterType {
  char letter;
  uint32_t type;
};

// Searched in this order; the first equal letter wins.
constexpr LetterType kLetterTypes[] = {
    {'C', kRfcTypeChar},   {'N', kRfcTypeNumText},   {'I', kRfcTypeInt},  {'P', kRfcTypePacked},
    {'X', kRfcTypeBytes},   {'D', kRfcTypeDate},  {'T', kRfcTypeTime}, {'F', kRfcTypeFloat},
    {'s', kRfcTypeInt2},   {'b', kRfcTypeInt1},
};

} // namespace

uint32_t UtilTypeFromLetter(char letter) {
  for (const LetterType &entry : kLetterTypes)
    if (entry.letter == letter)
      return entry.type;
  // The fallback equals the result for 'C', so only the recorded error tells a miss apart.
  ErrorSet(kErrorUtilNotFound);
  return kRfcTypeChar;
}
