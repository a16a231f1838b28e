// Field access of the simulated system's function modules: a number written
// into a packed field that cannot hold it takes the field's largest value
// with its sign, never its low digits alone.
#include "sim/engine/value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

WireLayout Packed(uint32_t length) {
  WireLayout layout;
  layout.type = 2; // packed
  layout.length = length;
  return layout;
}

TEST(SimValue, PackedNumbersThatDoNotFitTakeTheLargestValue) {
  const struct {
    uint32_t length;
    int64_t number;
    int64_t stored;
  } cases[] = {
      {2, 999, 999},         {2, -999, -999},      {2, 1000, 999},
      {2, -12345, -999},     {1, 7, 7},            {1, 10, 9},
      {8, 123456789012345, 123456789012345},       {3, 100000, 99999},
      {10, INT64_MAX, INT64_MAX},                  {10, INT64_MIN + 1, INT64_MIN + 1},
  };
  for (const auto &c : cases) {
    WireLayout layout = Packed(c.length);
    std::string bytes(c.length, '\0');
    ASSERT_TRUE(SimValueSetInt(layout, &bytes[0], "", c.number));
    EXPECT_EQ(SimValueInt(layout, bytes.data(), ""), c.stored)
        << c.number << " into " << c.length << " bytes";
  }
}

} // namespace
