// R/3's column texts made into the values data tools read, by type letter:
// the minus moved in front, digits kept exactly, dates and times in ISO
// form with the initial ones null, texts untouched, and a number R/3 could
// not write (or any text that is no number) lost rather than passed on.
#include "dictionary/typed_value.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TypedValue, EachTypeFromR3sText) {
  const struct {
    char type;
    const char *text;
    TypedValueKind kind;
    const char *value;
    bool lost;
  } kCases[] = {
      // Packed numbers keep their digits exactly, however many.
      {'P', "3000.21-", kTypedValueNumber, "-3000.21", false},
      {'P', "1234567890123456789012345678.1234", kTypedValueNumber, "1234567890123456789012345678.1234", false},
      {'P', "0.00", kTypedValueNumber, "0.00", false},
      {'P', "*7890123456.78-", kTypedValueNull, "", true},
      {'P', "*00.0000", kTypedValueNull, "", true},
      {'I', "300000-", kTypedValueNumber, "-300000", false},
      {'s', "*000-", kTypedValueNull, "", true},
      {'b', "255", kTypedValueNumber, "255", false},
      {'F', "3.2500000000E-03", kTypedValueNumber, "3.2500000000E-03", false},
      {'F', "-1.500000000E+07", kTypedValueNumber, "-1.500000000E+07", false},
      {'F', "****************", kTypedValueNull, "", true},
      // Not a number JSON could carry: lost, never written as it is.
      {'I', "12 3", kTypedValueNull, "", true},
      {'P', "007", kTypedValueNull, "", true},
      {'P', "1.", kTypedValueNull, "", true},
      {'I', "-", kTypedValueNull, "", true},
      {'I', "", kTypedValueNull, "", false},
      // Dates and times; the initial ones are null.
      {'D', "20250115", kTypedValueText, "2025-01-15", false},
      {'D', "00000000", kTypedValueNull, "", false},
      {'D', "", kTypedValueNull, "", false},
      {'D', "2025011", kTypedValueText, "2025011", false},
      {'T', "235959", kTypedValueText, "23:59:59", false},
      {'T', "000000", kTypedValueNull, "", false},
      // Texts as they are: numeric texts with their zeros, raw bytes in hex.
      {'N', "00000042", kTypedValueText, "00000042", false},
      {'C', "*starred-", kTypedValueText, "*starred-", false},
      {'X', "CAFE0001", kTypedValueText, "CAFE0001", false},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(std::string(1, c.type) + " " + c.text);
    std::string scratch;
    TypedValue value = TypedValueOf(c.type, c.text, scratch);
    EXPECT_EQ(value.kind, c.kind);
    EXPECT_EQ(value.text, c.value);
    EXPECT_EQ(value.lost, c.lost);
  }
}

// vortel's -J: the texts ConversionToText writes for a field of each RFC
// type code, typed the same way.
TEST(TypedValue, EachFieldTypeFromItsConversionText) {
  const struct {
    uint32_t rfcType;
    uint32_t decimals;
    const char *text;
    TypedValueKind kind;
    const char *value;
  } kCases[] = {
      {0, 0, "  two blanks", kTypedValueText, "  two blanks"}, // a text's leading blanks are its own
      {1, 0, "20250115", kTypedValueText, "2025-01-15"},
      {1, 0, "00000000", kTypedValueNull, ""},
      {2, 2, "-1234.500000", kTypedValueNumber, "-1234.50"},  // padded to six decimals, cut to the field's
      {2, 0, "42.000000", kTypedValueNumber, "42"},
      {2, 8, "0.12345678", kTypedValueNumber, "0.12345678"},
      {3, 0, "235959", kTypedValueText, "23:59:59"},
      {3, 0, "000000", kTypedValueNull, ""},
      {4, 0, "0A0B", kTypedValueText, "0A0B"},
      {6, 0, "0042", kTypedValueText, "0042"},                // a numeric text keeps its zeros
      {7, 0, "                            3.25", kTypedValueNumber, "3.25"},
      {7, 0, "                             inf", kTypedValueNull, ""},
      {8, 0, "-7", kTypedValueNumber, "-7"},
      {9, 0, "-32768", kTypedValueNumber, "-32768"},
      {10, 0, "255", kTypedValueNumber, "255"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(std::to_string(c.rfcType) + " " + c.text);
    std::string scratch;
    TypedValue value = TypedValueOfField(c.rfcType, c.decimals, c.text, scratch);
    EXPECT_EQ(value.kind, c.kind);
    EXPECT_EQ(std::string(value.text), c.value);
  }
  EXPECT_EQ(TypedValueLetter(5), 'C'); // a table has no letter of its own
  EXPECT_EQ(TypedValueLetter(99), 'C');
}

} // namespace
