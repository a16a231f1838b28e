// The application tables' text columns: a stored value written into its
// column of RFC_READ_TABLE's lines as ABAP's MOVE to a character field of
// the column's width writes it. The rules are those of the ABAP keyword
// documentation, "Conversion Rules for Elementary Data Types" (help.sap.com,
// release 4.6C; the same text for release 7.00, source field types c, n,
// d, t, x, p, i, f): numbers right-aligned with '-' or a blank behind them,
// a positive number first gives up its blank, then a number is cut on the
// left with '*' in the first position; floating-point numbers in scientific
// notation with the mantissa rounded to fit, '*' when not even one digit
// fits; raw bytes as hexadecimal digits cut on the right.
#include "sim/engine/app_table.h"

#include <gtest/gtest.h>

#include <string>

namespace {

SimAppField Field(char inttype, uint32_t leng, uint32_t decimals = 0, uint32_t intlength = 0) {
  SimAppField f;
  f.name = "F";
  f.inttype = inttype;
  f.leng = leng;
  f.decimals = decimals;
  f.intlength = intlength != 0 ? intlength : leng;
  return f;
}

SimSqlCell Integer(int64_t v) {
  SimSqlCell c;
  c.kind = SimSqlValue::kInteger;
  c.integer = v;
  return c;
}

SimSqlCell Real(double v) {
  SimSqlCell c;
  c.kind = SimSqlValue::kReal;
  c.real = v;
  return c;
}

SimSqlCell Bytes(std::string_view v, SimSqlValue::Kind kind = SimSqlValue::kText) {
  SimSqlCell c;
  c.kind = kind;
  c.bytes = v;
  return c;
}

// The column written between two guard characters that must stay.
std::string Written(const SimAppField &f, const SimSqlCell &value) {
  std::string line(SimAppColumnWidth(f) + 2, '#');
  SimAppWriteColumn(f, value, &line[1]);
  EXPECT_EQ(line.front(), '#');
  EXPECT_EQ(line.back(), '#');
  return line.substr(1, line.size() - 2);
}

TEST(SimAppColumn, WidthIsTheDictionaryLength) {
  // SFLIGHT-PRICE (CURR 15,2) and SEATSMAX (INT4, 10) as R/3 describes
  // them in FIELDS-LENGTH; RAW 8 is 8 characters, not 16.
  EXPECT_EQ(SimAppColumnWidth(Field('P', 15, 2, 8)), 15u);
  EXPECT_EQ(SimAppColumnWidth(Field('I', 10, 0, 4)), 10u);
  EXPECT_EQ(SimAppColumnWidth(Field('X', 8)), 8u);
  EXPECT_EQ(SimAppColumnWidth(Field('F', 16, 0, 8)), 16u);
}

TEST(SimAppColumn, NumbersAsMoveWritesThemIntoACharacterField) {
  const SimAppField price = Field('P', 15, 2, 8), luggage = Field('P', 8, 4, 5),
                    int4 = Field('I', 10, 0, 4), int2 = Field('s', 5, 0, 2), int1 = Field('b', 3, 0, 1),
                    count = Field('P', 3, 0, 2);
  const struct {
    const SimAppField &field;
    int64_t stored;
    const char *column;
  } cases[] = {
      {price, 142170, "       1421.70 "},
      {price, -300021, "       3000.21-"},
      {price, 0, "          0.00 "},
      {price, -5, "          0.05-"},
      {price, 99999999999999, "999999999999.99"},   // a positive value gives up its blank
      {price, 999999999999999, "*99999999999.99"},  // then is cut on the left
      {price, -9999999999999, "99999999999.99-"},
      {price, -99999999999999, "*9999999999.99-"},  // a negative one is cut at once
      {luggage, 105000, "10.5000 "},
      {luggage, 10000000, "*00.0000"},
      {int4, 385, "      385 "},
      {int4, 2147483647, "2147483647"},
      {int4, -2147483648, "*47483648-"},
      {int2, 32767, "32767"},
      {int2, -3000, "3000-"},
      {int2, -32768, "*768-"},
      {int1, 255, "255"},
      {int1, 0, " 0 "},
      {count, 120, "120"},
      {count, -120, "*0-"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(Written(c.field, Integer(c.stored)), c.column) << c.stored;
  // A number stored as text or real (an edit of the file from outside) is
  // read as the number it spells.
  EXPECT_EQ(Written(price, Bytes("-300021")), "       3000.21-");
  EXPECT_EQ(Written(int4, Real(41.6)), "       42 ");
}

TEST(SimAppColumn, FloatingPointNumbersInScientificNotation) {
  const SimAppField ratio = Field('F', 16, 0, 8), wide = Field('F', 24, 0, 8), narrow = Field('F', 5, 0, 8),
                    tooNarrow = Field('F', 4, 0, 8);
  const struct {
    const SimAppField &field;
    double value;
    const char *column;
  } cases[] = {
      {ratio, 125.0, "1.2500000000E+02"},
      {ratio, -3.25e-3, "-3.250000000E-03"},
      {ratio, 0.0, "0.0000000000E+00"},
      {ratio, 1e100, "1.000000000E+100"},
      {ratio, -1e-100, "-1.00000000E-100"},
      {ratio, 9.99999999999e99, "1.000000000E+100"}, // rounding lengthens the exponent
      {wide, 1.0 / 3, "  3.3333333333333331E-01"},     // 17 significant digits
      {narrow, 125.0, "1E+02"},
      {tooNarrow, 125.0, "****"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(Written(c.field, Real(c.value)), c.column) << c.value;
  EXPECT_EQ(Written(ratio, Integer(-2)), "-2.000000000E+00");
}

TEST(SimAppColumn, CharactersAndRawBytesLeftAligned) {
  const std::string code("\xCA\xFE\x00\x03\xBA\xBE\x00\xFF", 8);
  const struct {
    SimAppField field;
    SimSqlCell value;
    const char *column;
  } cases[] = {
      {Field('C', 5), Bytes("abc"), "abc  "},
      {Field('C', 5), Bytes(""), "     "},
      {Field('C', 3), Bytes("abcdef"), "abc"},
      {Field('C', 5), Integer(42), "42   "},
      {Field('N', 6), Bytes("000042"), "000042"},
      {Field('D', 8), Bytes("20250115"), "20250115"},
      {Field('T', 6), Bytes("101000"), "101000"},
      {Field('X', 8), Bytes(code, SimSqlValue::kBlob), "CAFE0003"},
      {Field('X', 3), Bytes("\xF1\xF2\xF3", SimSqlValue::kBlob), "F1F"},
      {Field('X', 4), Bytes("\xAB", SimSqlValue::kBlob), "AB00"},
      {Field('X', 2), SimSqlCell(), "00"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(Written(c.field, c.value), c.column) << c.column;
}

} // namespace
