// The ABAP type letter table.
#include "core/util.h"

#include "core/error.h"

#include <gtest/gtest.h>

namespace {

struct LetterCase {
  char letter;
  uint32_t type;
  ErrorCode recorded; // 0: no code recorded
};

const LetterCase kLetters[] = {
    {'C', 0, 0}, {'N', 6, 0}, {'I', 8, 0}, {'P', 2, 0}, {'X', 4, 0},
    {'D', 1, 0}, {'T', 3, 0}, {'F', 7, 0}, {'s', 9, 0}, {'b', 10, 0},
    // Letters are case-sensitive; anything else is character after a code.
    {'S', 0, kErrorUtilNotFound}, {'B', 0, kErrorUtilNotFound}, {'c', 0, kErrorUtilNotFound},
    {'g', 0, kErrorUtilNotFound}, {' ', 0, kErrorUtilNotFound}, {'\0', 0, kErrorUtilNotFound},
};

TEST(UtilTypeFromLetter, MapsEachLetter) {
  for (const LetterCase &c : kLetters) {
    SCOPED_TRACE(testing::Message() << "letter " << static_cast<int>(c.letter));
    ErrorSet(0);
    EXPECT_EQ(UtilTypeFromLetter(c.letter), c.type);
    EXPECT_EQ(ErrorGetLast(), c.recorded);
  }
}

} // namespace
