// Value conversion: tables of cases per type code in both directions, the
// exact packed digits of long values, trailing-minus negatives, and the
// initial bytes of each type.
#include "dictionary/conversion.h"

#include "core/allocator.h"
#include "core/error.h"
#include "core/rfc_binding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes fromHex(const std::string &hex) {
  Bytes bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<unsigned char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

std::string toHex(const Bytes &bytes) {
  std::string hex;
  char pair[3];
  for (unsigned char b : bytes) {
    std::snprintf(pair, sizeof pair, "%02X", b);
    hex += pair;
  }
  return hex;
}

// ConversionToText as a std::string; "<null>" for a null result.
std::string textOf(const Bytes &bytes, uint32_t type, uint32_t decimals) {
  static const unsigned char kNothing = 0; // a valid address for a value of length 0
  const unsigned char *value = bytes.empty() ? &kNothing : bytes.data();
  char *text = ConversionToText(value, type, static_cast<uint32_t>(bytes.size()), decimals);
  if (!text)
    return "<null>";
  std::string copy = text;
  AllocatorFree(text);
  return copy;
}

struct ToTextCase {
  uint32_t type;
  const char *hex; // the value's bytes
  uint32_t decimals;
  const char *expected;
};

const ToTextCase kToText[] = {
    // character, date, time, numeric text: trailing white space goes, leading stays
    {kRfcTypeChar, "4142202020", 0, "AB"},       // "AB   "
    {kRfcTypeChar, "2020414220", 0, "  AB"},     // "  AB "
    {kRfcTypeChar, "41420D0A09", 0, "AB"},       // CR, LF, tab count as white space
    {kRfcTypeDate, "3230323430323239", 0, "20240229"},
    {kRfcTypeTime, "313233343536", 0, "123456"},
    {kRfcTypeNumText, "303030303432", 0, "000042"},
    // packed
    {kRfcTypePacked, "12345D", 2, "-123.450000"},
    {kRfcTypePacked, "000C", 0, "0.000000"},
    {kRfcTypePacked, "123F", 0, "123.000000"},   // sign F counts as positive
    {kRfcTypePacked, "123A", 0, "123.000000"},   // so does any other sign but D
    {kRfcTypePacked, "000D", 0, "-0.000000"},    // the sign D shows, as "%f" shows -0.0
    {kRfcTypePacked, "1A0C", 0, "200.000000"},   // half-byte A counts as ten: (1*10+10)*10+0
    {kRfcTypePacked, "5C", 0, "5.000000"},
    {kRfcTypePacked, "123C", 5, "0.001230"},     // more decimals than digits
    // more than six decimals: every one is shown, so none is lost
    {kRfcTypePacked, "1234567C", 7, "0.1234567"},
    {kRfcTypePacked, "0078125D", 7, "-0.0078125"},
    {kRfcTypePacked, "99999999999C", 7, "9999.9999999"},
    {kRfcTypePacked, "0000001C", 10, "0.0000000001"},
    {kRfcTypePacked, "", 0, "0.000000"},         // length 0: no digits, value 0
    // raw bytes
    {kRfcTypeBytes, "AB00", 0, "AB00"},
    {kRfcTypeBytes, "0a1f", 0, "0A1F"},
    {kRfcTypeBytes, "", 0, ""},
    // float
    {kRfcTypeFloat, "000000000000F03F", 0, "                               1"},
    {kRfcTypeFloat, "000000000000F8BF", 0, "                            -1.5"},
    {kRfcTypeFloat, "9A9999999999B93F", 0, "             0.10000000000000001"},
    {kRfcTypeFloat, "000000000000F03F", 3, "                               1"}, // decimals ignored
    // integers
    {kRfcTypeInt, "FBFFFFFF", 0, "-5"},
    {kRfcTypeInt, "00000080", 0, "-2147483648"},
    {kRfcTypeInt2, "FFFF", 0, "-1"},
    {kRfcTypeInt2, "FF7F", 0, "32767"},
    {kRfcTypeInt1, "FF", 0, "255"},
    // no text form: null, no code
    {kRfcTypeTable, "00000000", 0, "<null>"},
    {11, "41424344", 0, "<null>"},
    {kRfcTypeFloat, "00000000", 0, "<null>"},     // float of length 4
    {kRfcTypeInt, "0000", 0, "<null>"},           // 4-byte integer of length 2
    {kRfcTypeInt2, "000000", 0, "<null>"},
    {kRfcTypeInt1, "0000", 0, "<null>"},
};

TEST(ConversionToText, GivesTheTextOfEachTypeCode) {
  for (const ToTextCase &c : kToText) {
    ErrorSet(0);
    EXPECT_EQ(textOf(fromHex(c.hex), c.type, c.decimals), c.expected)
        << "type " << c.type << ", bytes " << c.hex << ", decimals " << c.decimals;
    EXPECT_EQ(ErrorGetLast(), 0u) << "type " << c.type << ", bytes " << c.hex;
  }
}

TEST(ConversionToText, NullValueRecordsTheConversionCode) {
  ErrorSet(0);
  EXPECT_EQ(ConversionToText(nullptr, kRfcTypeChar, 4, 0), nullptr);
  EXPECT_EQ(ErrorGetLast(), kErrorConversionArgument);
}

TEST(ConversionToText, ThirtyOneDigitPackedKeepsEveryDigit) {
  // A double holds about 16 significant digits; a 16-byte field holds 31.
  struct {
    const char *hex;
    uint32_t decimals;
    const char *expected;
  } cases[] = {
      {"1234567890123456789012345678901C", 0, "1234567890123456789012345678901.000000"},
      {"9999999999999999999999999999999D", 0, "-9999999999999999999999999999999.000000"},
      {"1234567890123456789012345678901C", 10, "123456789012345678901.2345678901"},
      {"1234567890123456789012345678901D", 31, "-0.1234567890123456789012345678901"},
      {"0000000000000000000000000000001C", 0, "1.000000"},
      {"9007199254740993000000000000000C", 15, "9007199254740993.000000000000000"}, // 2^53 + 1
  };
  for (const auto &c : cases)
    EXPECT_EQ(textOf(fromHex(c.hex), kRfcTypePacked, c.decimals), c.expected) << c.hex;
}

// Where a double holds the packed value exactly (at most 15 digits, at most 6
// decimals, so nothing is cut), the text is the one that "%f" of
// digits / 10^decimals gives. Such values are m / 2^k: digits m x 5^k with k
// decimals.
TEST(ConversionToText, PackedTextMatchesPrintfWhereADoubleIsExact) {
  std::mt19937_64 random(20240229);
  for (int round = 0; round < 2000; ++round) {
    uint32_t decimals = static_cast<uint32_t>(random() % 7);
    uint64_t fives = 1;
    for (uint32_t i = 0; i < decimals; ++i)
      fives *= 5;
    uint64_t m = random() % (1000000000000000ULL / fives);
    bool negative = random() % 2;
    char digits[32];
    std::snprintf(digits, sizeof digits, "%015llu", static_cast<unsigned long long>(m * fives));
    Bytes bytes(8);
    for (size_t i = 0; i < 8; ++i) {
      unsigned high = static_cast<unsigned>(digits[2 * i] - '0');
      unsigned low = i < 7 ? static_cast<unsigned>(digits[2 * i + 1] - '0') : (negative ? 0xDu : 0xCu);
      bytes[i] = static_cast<unsigned char>(high << 4 | low);
    }
    double exact = std::ldexp(static_cast<double>(m), -static_cast<int>(decimals));
    char expected[64];
    std::snprintf(expected, sizeof expected, "%f", negative ? -exact : exact);
    ASSERT_EQ(textOf(bytes, kRfcTypePacked, decimals), expected) << toHex(bytes) << " decimals " << decimals;
  }
}

struct FromTextCase {
  uint32_t type;
  const char *before; // the destination's bytes before the call
  uint32_t decimals;
  const char *text;
  int result;
  const char *after; // the destination's bytes after the call
};

const FromTextCase kFromText[] = {
    // character, date, time, table, other codes: a plain copy, no terminator;
    // a text that goes on past the field with anything but blanks is refused
    {kRfcTypeChar, "2020202020", 0, "ABCDEFG", 0, "2020202020"},
    {kRfcTypeChar, "2020202020", 0, "ABCDE   ", 1, "4142434445"},
    {kRfcTypeChar, "2020202020", 0, "ABCDE  x", 0, "2020202020"},
    {kRfcTypeChar, "2020202020", 0, "AB", 1, "4142202020"},
    {kRfcTypeChar, "5858585858", 0, "", 1, "5858585858"},
    {kRfcTypeDate, "3030303030303030", 0, "2024", 1, "3230323430303030"},
    {kRfcTypeTime, "303030303030", 0, "1234567", 0, "303030303030"},
    {kRfcTypeTime, "303030303030", 0, "123456 ", 1, "313233343536"},
    // date and time take digits only: a blank would be read back as "0"
    {kRfcTypeDate, "3030303030303030", 0, "2024010 ", 0, "3030303030303030"},
    {kRfcTypeDate, "3030303030303030", 0, "2024-1-1", 0, "3030303030303030"},
    {kRfcTypeTime, "303030303030", 0, "", 1, "303030303030"},
    {kRfcTypeTable, "0000", 0, "A", 1, "4100"},
    {42, "000000", 0, "XY", 1, "585900"},
    // numeric text: right-aligned, digits only
    {kRfcTypeNumText, "303030303030", 0, "42", 1, "303030303432"},
    {kRfcTypeNumText, "303030303030", 0, "1234567", 0, "303030303030"},
    {kRfcTypeNumText, "30303030", 0, "12a", 0, "30303030"},
    {kRfcTypeNumText, "303030", 0, "01 ", 0, "303030"},
    {kRfcTypeNumText, "303030", 0, "001    ", 1, "303031"},
    // packed, 3 bytes
    {kRfcTypePacked, "FFFFFF", 0, "12345", 1, "12345C"},
    {kRfcTypePacked, "FFFFFF", 0, "1234", 1, "01234C"},
    {kRfcTypePacked, "FFFFFF", 0, "-5", 1, "00005D"},
    {kRfcTypePacked, "FFFFFF", 0, "0", 1, "00000C"},
    {kRfcTypePacked, "FFFFFF", 0, "123456", 1, "99999C"},
    {kRfcTypePacked, "FFFFFF", 0, "-123456", 1, "99999D"},
    {kRfcTypePacked, "FFFFFF", 0, "abc", 0, "FFFFFF"},     // no number: refused
    {kRfcTypePacked, "FFFFFF", 0, "-0.001", 1, "00000C"}, // zero after rounding is positive
    {kRfcTypePacked, "FF", 0, "-0.4", 1, "0C"},
    {kRfcTypePacked, "FFFFFF", 0, "-0", 1, "00000C"},     // minus zero is not negative
    {kRfcTypePacked, "FFFFFF", 2, "12.34", 1, "01234C"},
    {kRfcTypePacked, "FFFFFF", 0, "1.2e3", 1, "01200C"},
    {kRfcTypePacked, "FFFFFF", 0, "  +77x", 0, "FFFFFF"},
    {kRfcTypePacked, "FFFFFF", 0, "  +77  ", 1, "00077C"},
    {kRfcTypePacked, "FFFFFF", 0, "", 1, "00000C"}, // no text at all: the initial 0
    {kRfcTypePacked, "FFFFFF", 0, "1e99999999999999999999", 1, "99999C"},
    {kRfcTypePacked, "FFFFFF", 0, "0x10", 0, "FFFFFF"},   // decimal notation only
    {kRfcTypePacked, "FFFFFF", 0, "inf", 0, "FFFFFF"},
    // packed, 2 bytes
    {kRfcTypePacked, "FFFF", 1, "2.25", 1, "023C"}, // 22.5 becomes 23
    {kRfcTypePacked, "FFFF", 1, "0.01", 1, "000C"},
    {kRfcTypePacked, "FFFF", 1, "-2.25", 1, "023D"},
    {kRfcTypePacked, "FFFF", 2, "1.005", 1, "101C"}, // exact: 100.5 rounds to 101
    // packed, 1 byte and 0 bytes
    {kRfcTypePacked, "FF", 0, "7", 1, "7C"},
    {kRfcTypePacked, "FF", 0, "10", 1, "9C"},
    {kRfcTypePacked, "", 0, "1", 0, ""},
    // trailing minus, as R/3 writes negatives
    {kRfcTypePacked, "FFFF", 0, "5-", 1, "005D"},
    {kRfcTypePacked, "FFFFFFFF", 5, "1.24140-", 1, "0124140D"},
    {kRfcTypePacked, "FFFF", 0, "+5-", 0, "FFFF"}, // two signs: no number
    {kRfcTypeFloat, "FFFFFFFFFFFFFFFF", 0, "1.5-", 1, "000000000000F8BF"},
    {kRfcTypeInt, "FFFFFFFF", 0, "5-", 1, "FBFFFFFF"},
    {kRfcTypeInt2, "FFFF", 0, "7-", 1, "F9FF"},
    {kRfcTypeInt1, "FF", 0, "5-", 1, "00"},
    {kRfcTypeNumText, "3030", 0, "5-", 0, "3030"}, // numeric text takes no sign
    // raw bytes
    {kRfcTypeBytes, "0000", 0, "ab", 1, "AB00"},
    {kRfcTypeBytes, "0000", 0, "abc", 1, "0ABC"},
    {kRfcTypeBytes, "0000", 0, "AG", 0, "0000"},
    {kRfcTypeBytes, "0000", 0, "12G4", 0, "0000"}, // refused before anything is written
    {kRfcTypeBytes, "00", 0, "ABCD", 0, "00"},
    {kRfcTypeBytes, "00", 0, "AB   ", 1, "AB"},
    {kRfcTypeBytes, "0000", 0, "AB C", 0, "0000"},
    {kRfcTypeBytes, "5555", 0, "", 1, "5555"},
    // float
    {kRfcTypeFloat, "FFFFFFFFFFFFFFFF", 0, "1e3", 1, "0000000000408F40"},
    {kRfcTypeFloat, "FFFFFFFFFFFFFFFF", 0, "abc", 0, "FFFFFFFFFFFFFFFF"},
    {kRfcTypeFloat, "FFFFFFFFFFFFFFFF", 0, "0x10", 0, "FFFFFFFFFFFFFFFF"},
    {kRfcTypeFloat, "FFFFFFFFFFFFFFFF", 0, "1e999", 0, "FFFFFFFFFFFFFFFF"}, // no double holds it
    {kRfcTypeFloat, "FFFFFFFFFFFFFFFF", 0, "-1e999", 0, "FFFFFFFFFFFFFFFF"},
    {kRfcTypeFloat, "FFFFFFFFFFFFFFFF", 0, "inf", 0, "FFFFFFFFFFFFFFFF"},
    {kRfcTypeFloat, "FFFFFFFFFFFFFFFF", 0, " -0.5", 1, "000000000000E0BF"},
    {kRfcTypeFloat, "FFFFFFFF", 0, "1", 0, "FFFFFFFF"}, // float of length 4: nothing written
    // 4-byte integer
    {kRfcTypeInt, "FFFFFFFF", 0, "2.5", 1, "03000000"},
    {kRfcTypeInt, "FFFFFFFF", 0, "-2.5", 1, "FDFFFFFF"},
    {kRfcTypeInt, "FFFFFFFF", 0, "2.4999", 1, "02000000"},
    {kRfcTypeInt, "FFFFFFFF", 0, "3000000000", 1, "FFFFFF7F"},
    {kRfcTypeInt, "FFFFFFFF", 0, "-3000000000", 1, "00000080"},
    {kRfcTypeInt, "FFFFFFFF", 0, "1e30", 1, "FFFFFF7F"},
    {kRfcTypeInt, "FFFFFFFF", 0, "abc", 0, "FFFFFFFF"},
    {kRfcTypeInt, "FFFFFFFF", 0, "nan", 0, "FFFFFFFF"},
    {kRfcTypeInt, "FFFFFFFF", 0, "1x", 0, "FFFFFFFF"},
    {kRfcTypeInt, "FFFFFFFF", 0, "0x10", 0, "FFFFFFFF"},
    {kRfcTypeInt, "FFFFFFFF", 0, "1e9", 1, "00CA9A3B"},
    {kRfcTypeInt, "FFFFFFFF", 0, " 12 ", 1, "0C000000"},
    {kRfcTypeInt, "FFFFFFFF", 0, "", 1, "00000000"},
    {kRfcTypeInt, "FFFFFFFF", 0, "1.5e1", 1, "0F000000"},
    {kRfcTypeInt, "FFFF", 0, "1", 0, "FFFF"}, // length 2: nothing written
    // 2- and 1-byte integers
    {kRfcTypeInt2, "FFFF", 0, "40000", 1, "FF7F"},
    {kRfcTypeInt2, "FFFF", 0, "-40000", 1, "0080"},
    {kRfcTypeInt2, "FFFFFFFF", 0, "1", 0, "FFFFFFFF"},
    {kRfcTypeInt1, "FF", 0, "-1", 1, "00"},
    {kRfcTypeInt1, "FF", 0, "300", 1, "FF"},
    {kRfcTypeInt1, "00", 0, "254.5", 1, "FF"},
    {kRfcTypeInt1, "0000", 0, "1", 0, "0000"},
};

TEST(ConversionFromText, WritesTheBytesOfEachTypeCode) {
  for (const FromTextCase &c : kFromText) {
    Bytes bytes = fromHex(c.before);
    bytes.push_back(0xEE); // a guard byte right after the value
    ErrorSet(0);
    int result = ConversionFromText(bytes.data(), c.type, static_cast<uint32_t>(bytes.size() - 1),
                                    c.decimals, c.text);
    EXPECT_EQ(result, c.result) << "type " << c.type << ", text \"" << c.text << "\"";
    EXPECT_EQ(bytes.back(), 0xEE) << "written past the value: type " << c.type << ", text " << c.text;
    bytes.pop_back();
    EXPECT_EQ(toHex(bytes), c.after) << "type " << c.type << ", text \"" << c.text << "\"";
    EXPECT_EQ(ErrorGetLast(), 0u);
  }
}

TEST(ConversionFromText, NullDestinationOrTextRecordsTheConversionCode) {
  unsigned char byte = 0x55;
  for (uint32_t type : {0u, 2u, 4u, 7u, 8u}) {
    ErrorSet(0);
    EXPECT_EQ(ConversionFromText(&byte, type, 1, 0, nullptr), 0);
    EXPECT_EQ(ErrorGetLast(), kErrorConversionArgument);
    ErrorSet(0);
    EXPECT_EQ(ConversionFromText(nullptr, type, 1, 0, "1"), 0);
    EXPECT_EQ(ErrorGetLast(), kErrorConversionArgument);
  }
  EXPECT_EQ(byte, 0x55);
}

TEST(ConversionFromText, ThirtyOneDigitPackedKeepsEveryDigit) {
  struct {
    uint32_t decimals;
    const char *text;
    const char *hex;
  } cases[] = {
      {0, "1234567890123456789012345678901", "1234567890123456789012345678901C"},
      {0, "-9999999999999999999999999999999", "9999999999999999999999999999999D"},
      {0, "12345678901234567890123456789012", "9999999999999999999999999999999C"}, // 32 digits
      {10, "123456789012345678901.2345678901", "1234567890123456789012345678901C"},
      {10, "123456789012345678901.23456789005", "1234567890123456789012345678901C"},
      {10, "123456789012345678901.23456789015-", "1234567890123456789012345678902D"},
      {0, "9007199254740993", "0000000000000009007199254740993C"}, // 2^53 + 1
      {0, "1.234567890123456789012345678901e30", "1234567890123456789012345678901C"},
  };
  for (const auto &c : cases) {
    Bytes bytes(16, 0xFF);
    ASSERT_EQ(ConversionFromText(bytes.data(), kRfcTypePacked, 16, c.decimals, c.text), 1);
    EXPECT_EQ(toHex(bytes), c.hex) << c.text;
  }
}

TEST(ConversionFromText, PackedTextRoundTripsThroughTheValue) {
  // Whatever ConversionToText writes reads back to the same bytes.
  const char *values[] = {"1234567890123456789012345678901C", "0000000000000000000000000000123D",
                          "0000000000000000000000000000000C", "9999999999999999999999999999999D"};
  for (uint32_t decimals : {0u, 3u, 6u}) {
    for (const char *hex : values) {
      Bytes original = fromHex(hex);
      std::string text = textOf(original, kRfcTypePacked, decimals);
      Bytes back(original.size());
      ASSERT_EQ(ConversionFromText(back.data(), kRfcTypePacked, 16, decimals, text.c_str()), 1);
      EXPECT_EQ(toHex(back), hex) << text;
    }
  }
}

TEST(ConversionInitial, EachTypeStartsWithItsOwnByte) {
  struct {
    uint32_t type;
    unsigned char parameterFill; // other = 0x00
    unsigned char rowFill;       // other = blank
  } cases[] = {
      {kRfcTypeChar, ' ', ' '},     {kRfcTypeDate, '0', '0'},       {kRfcTypePacked, 0, 0},
      {kRfcTypeTime, '0', '0'},     {kRfcTypeBytes, 0, 0},          {kRfcTypeTable, 0, ' '},
      {kRfcTypeNumText, '0', '0'},  {kRfcTypeFloat, 0, 0},          {kRfcTypeInt, 0, 0},
      {kRfcTypeInt2, 0, 0},         {kRfcTypeInt1, 0, 0},           {11, 0, ' '},
      {0xFFFFFFFFu, 0, ' '},
  };
  for (const auto &c : cases) {
    unsigned char buffer[5] = {0x77, 0x77, 0x77, 0x77, 0x77};
    ConversionFillInitial(c.type, buffer, 4);
    EXPECT_EQ(buffer[0], c.parameterFill) << "type " << c.type;
    EXPECT_EQ(buffer[3], c.parameterFill) << "type " << c.type;
    EXPECT_EQ(buffer[4], 0x77) << "type " << c.type;
    ConversionFillInitial(c.type, buffer, 4, ' ');
    EXPECT_EQ(buffer[3], c.rowFill) << "type " << c.type;
    EXPECT_EQ(ConversionInitialByte(c.type, ' '), c.rowFill) << "type " << c.type;
  }
}

} // namespace

namespace {

// A value written from text, written out and read back over the type's
// initial bytes gives the same bytes: the text form loses nothing.
TEST(ConversionFromText, ValuesReadBackFromTheirTextKeepTheirBytes) {
  struct {
    uint32_t type, length, decimals;
    const char *text;
  } cases[] = {
      {kRfcTypePacked, 1, 0, "-0.4"},  {kRfcTypePacked, 3, 2, "-0.001"},
      {kRfcTypePacked, 8, 7, "1.2345678"}, {kRfcTypePacked, 16, 31, "-0.0000000000000000000000000000001"},
      {kRfcTypeFloat, 8, 0, "1e308"},  {kRfcTypeFloat, 8, 0, "-0"},
      {kRfcTypeFloat, 8, 0, "4.9e-324"}, {kRfcTypeFloat, 8, 0, "0.1"},
      {kRfcTypeInt, 4, 0, "-2147483648"}, {kRfcTypeInt2, 2, 0, "-7"}, {kRfcTypeInt1, 1, 0, "255"},
      {kRfcTypeNumText, 3, 0, "1"},    {kRfcTypeDate, 8, 0, "2024010"},
      {kRfcTypeTime, 6, 0, "12"},      {kRfcTypeChar, 5, 0, "  A B"},
      {kRfcTypeBytes, 2, 0, "abc"},
  };
  for (const auto &c : cases) {
    Bytes first(c.length), second(c.length);
    ConversionFillInitial(c.type, first.data(), first.size());
    ConversionFillInitial(c.type, second.data(), second.size());
    ASSERT_EQ(ConversionFromText(first.data(), c.type, c.length, c.decimals, c.text), 1) << c.text;
    std::string text = textOf(first, c.type, c.decimals);
    ASSERT_EQ(ConversionFromText(second.data(), c.type, c.length, c.decimals, text.c_str()), 1)
        << c.text << " -> " << text;
    EXPECT_EQ(toHex(second), toHex(first)) << c.text << " -> " << text;
  }
}

// What ConversionCheckText tells apart, which the command's messages name.
TEST(ConversionCheckText, TellsATextTooLongFromOneNotOfTheType) {
  const std::string longNumber(300, '1');
  struct {
    uint32_t type, length;
    const char *text;
    ConversionTextCheck expected;
  } cases[] = {
      {kRfcTypeChar, 3, "abc   ", ConversionTextCheck::kTaken},
      {kRfcTypeChar, 3, "abcd", ConversionTextCheck::kTooLong},
      {kRfcTypeNumText, 3, "1234", ConversionTextCheck::kTooLong},
      {kRfcTypeNumText, 3, "1a", ConversionTextCheck::kInvalid},
      {kRfcTypeBytes, 1, "ABC", ConversionTextCheck::kTooLong},
      {kRfcTypeBytes, 2, "AX", ConversionTextCheck::kInvalid},
      {kRfcTypeInt, 4, longNumber.c_str(), ConversionTextCheck::kTaken}, // clamped
      {kRfcTypeInt, 4, "1 2", ConversionTextCheck::kInvalid},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ConversionCheckText(c.type, c.length, c.text), c.expected) << c.type << " " << c.text;
}

} // namespace
