// Value extractors: text, integer and packed readings of a parameter's
// value, by type, including values whose bytes do not match the usual
// length of their type.
#include "function/extractor.h"

#include "core/allocator.h"
#include "core/error.h"
#include "core/rfc_binding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A parameter over the given bytes, built by hand so that every type and
// length can be read; the fixture releases it.
struct Holder {
  Holder(uint32_t type, const std::string &bytes, uint32_t decimals = 0)
      : buffer(bytes), parameter{} {
    parameter.type = type;
    parameter.length = static_cast<uint32_t>(bytes.size());
    parameter.decimals = decimals;
    parameter.value = buffer.data();
  }
  std::string buffer;
  Parameter parameter;
};

std::string textOf(char *text) {
  AllocatorText owned(text);
  return owned ? owned.get() : "<null>";
}

TEST(ExtractorGetText, IntegersOfFourBytesAreNumbersAndEverythingElseTrimmedBytes) {
  struct {
    uint32_t type;
    std::string bytes;
    const char *expected;
  } cases[] = {
      {kRfcTypeInt, std::string("\xFB\xFF\xFF\xFF", 4), "-5"},
      {kRfcTypeInt, std::string("\0\0\0\0", 4), "0"},
      {kRfcTypeChar, "ABC  ", "ABC"},
      {kRfcTypeNumText, "0042", "0042"},
      {kRfcTypeInt2, "12", "12"},                   // raw bytes, not a number
      {kRfcTypeInt1, "7", "7"},
      {kRfcTypeInt, std::string("AB\0", 3), "AB"},  // length 3: read as bytes, nothing beyond
      {kRfcTypeInt, std::string("\xFB\xFF\xFF\xFF" "ABCD", 8), "-5"}, // length 8: its first four bytes
  };
  for (const auto &c : cases) {
    Holder holder(c.type, c.bytes);
    EXPECT_EQ(textOf(ExtractorGetText(&holder.parameter)), c.expected) << "type " << c.type;
  }
}

TEST(ExtractorGetInt, ReadsEachType) {
  struct {
    uint32_t type;
    std::string bytes;
    int32_t expected;
  } cases[] = {
      {kRfcTypeInt, std::string("\xFE\xFF\xFF\xFF", 4), -2},
      {kRfcTypeInt2, "\xFF\xFF", -1},
      {kRfcTypeInt1, "\xFF", 255},
      {kRfcTypeNumText, "0042", 42},
      {kRfcTypeChar, "  -17x9", -17},
      {kRfcTypeChar, "+8   ", 8},
      {kRfcTypeChar, "abc", 0},
      {kRfcTypeChar, "99999999999", 2147483647},   // beyond the range: the nearest limit
      {kRfcTypeChar, "-99999999999", -2147483647 - 1},
      {kRfcTypeChar, "", 0},
      {kRfcTypeInt, "\x05\0", 0},                   // shorter than the type: nothing read
      {kRfcTypeInt, std::string("\x05\0\0\0\x09\0\0\0", 8), 5}, // longer: the first bytes
      {kRfcTypeInt2, std::string("\x05\0\x09", 3), 5},
      {kRfcTypeInt1, std::string("\x05\x09", 2), 5},
  };
  for (const auto &c : cases) {
    Holder holder(c.type, c.bytes);
    EXPECT_EQ(ExtractorGetInt(&holder.parameter), c.expected) << "type " << c.type << " " << c.bytes;
  }
}

TEST(ExtractorGetPacked, ReadsDigitsDecimalsAndSign) {
  struct {
    uint32_t type;
    std::string bytes;
    uint32_t decimals;
    double expected;
  } cases[] = {
      {kRfcTypePacked, "\x12\x3C", 1, 12.3},
      {kRfcTypePacked, "\x12\x3D", 1, -12.3},
      {kRfcTypePacked, "\x12\x3F", 0, 123.0},
      {kRfcTypePacked, std::string("\x00\x0C", 2), 0, 0.0},
      {kRfcTypePacked, "\x1A\x0C", 0, 200.0}, // half-byte A counts as ten
      {kRfcTypePacked, "", 0, 0.0},           // length 0: no digits, nothing read
      {kRfcTypeChar, "\x12\x3C", 1, 0.0},
  };
  for (const auto &c : cases) {
    Holder holder(c.type, c.bytes, c.decimals);
    EXPECT_DOUBLE_EQ(ExtractorGetPacked(&holder.parameter), c.expected) << "type " << c.type;
  }
}

TEST(Extractor, NullAndValuelessParameters) {
  Parameter hollow{};
  hollow.type = kRfcTypePacked;
  hollow.length = 2;
  for (Parameter *parameter : {static_cast<Parameter *>(nullptr), &hollow}) {
    ErrorSet(0);
    EXPECT_EQ(ExtractorGetText(parameter), nullptr);
    EXPECT_EQ(ErrorGetLast(), kErrorExtractorArgument);
    ErrorSet(0);
    EXPECT_EQ(ExtractorGetInt(parameter), 0);
    EXPECT_EQ(ErrorGetLast(), kErrorExtractorArgument);
    ErrorSet(0);
    EXPECT_EQ(ExtractorGetPacked(parameter), 0.0);
    EXPECT_EQ(ErrorGetLast(), 0u); // the packed reading records nothing
  }
}

TEST(Extractor, ReadingsLeaveTheParameterAsItWas) {
  Parameter *parameter = ParameterCreateWithDecimals("P", 3, kRfcTypePacked, 2, "'-1.25'");
  ASSERT_NE(parameter, nullptr);
  std::string before(parameter->value, 3);
  EXPECT_DOUBLE_EQ(ExtractorGetPacked(parameter), -1.25);
  textOf(ExtractorGetText(parameter));
  ExtractorGetInt(parameter);
  EXPECT_EQ(std::string(parameter->value, 3), before);
  EXPECT_EQ(parameter->decimals, 2u);
  ParameterDestroy(parameter);
}

} // namespace
