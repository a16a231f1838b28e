// Value conversion under allocation failures: its working texts come from
// the standard library, and running out of memory there is a failed
// conversion (the allocator's code), never an exception, in both
// directions and for every type whose conversion builds a text.
#include "core/allocator.h"
#include "core/rfc_binding.h"
#include "dictionary/conversion.h"
#include "tests/support/fault_sweep.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ConversionCase {
  uint32_t type;
  uint32_t length;
  uint32_t decimals;
  const char *text; // converted in, and expected back
  bool inAllocates;  // reading the text builds a working text
};

// Values long enough that their digits do not fit a short text in place.
const ConversionCase kCases[] = {
    {kRfcTypePacked, 16, 2, "12345678901234567890123456789.120000", true},
    {kRfcTypePacked, 16, 0, "-9999999999999999999999999999999.000000", true},
    {kRfcTypeFloat, 8, 0, "         1.2345678901234567e+300", true},
    {kRfcTypeInt, 4, 0, "-2147483648", false},
    {kRfcTypeBytes, 24, 0, "00112233445566778899AABBCCDDEEFF0011223344556677", false},
    {kRfcTypeChar, 41, 0, "a character value longer than a short one", false},
};

TEST(ConversionFault, BothDirections) {
  for (const ConversionCase &c : kCases) {
    std::string value(c.length, '\0');
    FaultSweep<int> in;
    in.what = std::string("ConversionFromText ") + c.text;
    in.prepare = [&] { value.assign(c.length, '\0'); };
    in.attempt = [&] { return ConversionFromText(&value[0], c.type, c.length, c.decimals, c.text); };
    in.accept = [](const int &made, const FaultRun &run) {
      return FaultResultAcceptable(WholeOrFailed(made == 1), run, {kErrorAllocatorAlloc});
    };
    FaultSweep<ConversionTextCheck> check;
    check.what = std::string("ConversionCheckText ") + c.text;
    check.attempt = [&] { return ConversionCheckText(c.type, c.length, c.text); };
    check.accept = [](const ConversionTextCheck &found, const FaultRun &run) {
      return found == ConversionTextCheck::kTaken ||
             (run.injected && found == ConversionTextCheck::kNoMemory && run.code == kErrorAllocatorAlloc);
    };
    if (c.inAllocates) {
      SweepFaults(in);
      SweepFaults(check);
    }

    ASSERT_EQ(ConversionFromText(&value[0], c.type, c.length, c.decimals, c.text), 1) << c.text;
    FaultSweep<char *> out = RecordSweep<char>(
        std::string("ConversionToText ") + c.text,
        std::function<char *()>([&] { return ConversionToText(value.data(), c.type, c.length, c.decimals); }),
        AllocatorFree, {});
    out.accept = [&](char *const &text, const FaultRun &run) {
      if (text) {
        EXPECT_STREQ(text, c.text);
      }
      return FaultResultAcceptable(WholeOrFailed(text != nullptr), run, {kErrorAllocatorAlloc, kErrorStringAlloc});
    };
    SweepFaults(out);
  }
}

} // namespace
