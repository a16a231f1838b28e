// Allocation failures while a value is read as text through the extractor:
// the reading fails with the string helpers' code, releases everything it
// took and leaves the value as it was.
#include "function/extractor.h"

#include "core/allocator.h"
#include "core/error.h"
#include "core/rfc_binding.h"
#include "function/parameter.h"
#include "tests/support/fault_sweep.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ExtractorFaultTest, TextOfAnInteger) {
  Parameter *integer = ParameterCreate("I", 4, kRfcTypeInt, "'42'");
  ASSERT_NE(integer, nullptr);
  const std::string before(integer->value, 4);
  SweepFaults(RecordSweep<char>("extracted integer", [&] { return ExtractorGetText(integer); }, AllocatorFree,
                                {kErrorStringAlloc}));
  EXPECT_EQ(std::string(integer->value, 4), before);
  ParameterDestroy(integer);
}

} // namespace
