// Parameters: names, default texts, resets (per field for structured
// values), text and integer access to the whole value and to elements.
#include "function/parameter.h"

#include "core/allocator.h"
#include "core/error.h"
#include "core/rfc_binding.h"
#include "function/extractor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

std::string bytesOf(const Parameter *parameter) { return std::string(parameter->value, parameter->length); }

std::string textOf(char *text) {
  AllocatorText owned(text);
  return owned ? owned.get() : "<null>";
}

// Parameters made through the fixture are destroyed with it, and every
// block is then back.
class ParameterTest : public ::testing::Test {
protected:
  void SetUp() override { liveBefore = AllocatorLiveBlocks(); }
  void TearDown() override {
    for (Parameter *parameter : made)
      ParameterDestroy(parameter);
    if (structure)
      StructureDestroy(structure);
    EXPECT_EQ(AllocatorLiveBlocks(), liveBefore);
  }
  Parameter *make(const char *name, uint32_t length, uint32_t type, const char *defaultText = nullptr,
                  uint32_t decimals = 0) {
    Parameter *parameter = ParameterCreateWithDecimals(name, length, type, decimals, defaultText);
    EXPECT_NE(parameter, nullptr);
    if (parameter)
      made.push_back(parameter);
    return parameter;
  }
  // A structured parameter over: C char 4 @0, D date 8 @4, N numeric text 3
  // @12, (byte 15 in no field), P packed 2 @16, I 4-byte integer 4 @20,
  // S 2-byte integer 2 @24, B 1-byte integer 1 @26, X raw 1 @27.
  Parameter *makeStructured() {
    structure = StructureCreate("ZSTRUCT", 28, 42);
    StructureAddNewElement(structure, "C", 4, 0, kRfcTypeChar, 0);
    StructureAddNewElement(structure, "D", 8, 4, kRfcTypeDate, 0);
    StructureAddNewElement(structure, "N", 3, 12, kRfcTypeNumText, 0);
    StructureAddNewElement(structure, "P", 2, 16, kRfcTypePacked, 1);
    StructureAddNewElement(structure, "I", 4, 20, kRfcTypeInt, 0);
    StructureAddNewElement(structure, "S", 2, 24, kRfcTypeInt2, 0);
    StructureAddNewElement(structure, "B", 1, 26, kRfcTypeInt1, 0);
    StructureAddNewElement(structure, "X", 1, 27, kRfcTypeBytes, 0);
    Parameter *parameter = make("S", 28, structure->typeHandle);
    parameter->structure = structure; // as interface discovery does, then resets
    ParameterReset(parameter);
    return parameter;
  }

  std::vector<Parameter *> made;
  Structure *structure = nullptr;
  long liveBefore = 0;
};

TEST_F(ParameterTest, NamesAreUpperCasedAndAMissingNameIsTheDummy) {
  Parameter *dummy = make(nullptr, 3, kRfcTypeChar);
  EXPECT_STREQ(dummy->name, "__PARAM_DUMMY__");
  EXPECT_EQ(bytesOf(dummy), "   ");
  EXPECT_EQ(dummy->decimals, 0u);
  EXPECT_EQ(dummy->structure, nullptr);
  EXPECT_EQ(dummy->defaultValue, nullptr);
  EXPECT_STREQ(make("Tabname", 1, kRfcTypeChar)->name, "TABNAME");
  EXPECT_STREQ(make("f\xE4ld-1", 1, kRfcTypeChar)->name, "F\xE4LD-1"); // only a to z change
}

TEST_F(ParameterTest, DefaultTextsGiveTheInitialValue) {
  struct {
    uint32_t type, length, decimals;
    const char *defaultText;
    std::string value;
    bool hasDefault;
  } cases[] = {
      {kRfcTypeChar, 3, 0, nullptr, "   ", false},
      {kRfcTypeDate, 8, 0, nullptr, "00000000", false},
      {kRfcTypeDate, 8, 0, "SY-DATUM", "00000000", false},
      {kRfcTypeTime, 6, 0, "SY-UZEIT", "000000", false},
      // "SY-" is compared with case; a text too long for the field is no default
      {kRfcTypeChar, 4, 0, "sy-uname", "    ", false},
      {kRfcTypeNumText, 4, 0, "SPACE", "    ", true},
      {kRfcTypeNumText, 4, 0, "sPaCe", "    ", true},
      {kRfcTypeChar, 1, 0, "'X'", "X", true},
      {kRfcTypeChar, 3, 0, "'AB", "A  ", true},  // the last byte goes whatever it is
      {kRfcTypeChar, 2, 0, "'", "  ", true},     // one quote alone: the empty text
      {kRfcTypeNumText, 5, 0, "42", "00042", true},
      {kRfcTypeInt, 4, 0, "'7'", std::string("\x07\0\0\0", 4), true},
      {kRfcTypePacked, 2, 1, "'1.5'", "\x01\x5C", true}, // converted with the parameter's decimals
      {kRfcTypePacked, 3, 2, "12.345", std::string("\x01\x23\x5C", 3), true},
      {kRfcTypeBytes, 2, 0, "'ZZ'", std::string(2, '\0'), false}, // cannot be converted: no default
      {kRfcTypeBytes, 2, 0, "'AZ'", std::string(2, '\0'), false},
  };
  for (const auto &c : cases) {
    Parameter *parameter = make("P", c.length, c.type, c.defaultText, c.decimals);
    ASSERT_NE(parameter, nullptr);
    const char *shown = c.defaultText ? c.defaultText : "<none>";
    EXPECT_EQ(bytesOf(parameter), c.value) << shown;
    EXPECT_EQ(parameter->decimals, c.decimals) << shown;
    EXPECT_EQ(parameter->defaultValue != nullptr, c.hasDefault) << shown;
    // A reset after a change restores the same value.
    std::memset(parameter->value, 'Q', parameter->length);
    EXPECT_EQ(ParameterReset(parameter), 1);
    EXPECT_EQ(bytesOf(parameter), c.value) << shown;
  }
}

TEST_F(ParameterTest, ResetRestoresTheDefaultAfterANewText) {
  Parameter *parameter = make("FLAG", 1, kRfcTypeChar, "'X'");
  EXPECT_EQ(ParameterSetText(parameter, "Y"), 1);
  EXPECT_EQ(bytesOf(parameter), "Y");
  EXPECT_EQ(ParameterReset(parameter), 1);
  EXPECT_EQ(bytesOf(parameter), "X");
}

// A value set as text or number replaces the whole value: nothing of a
// longer default stays behind it (OTHER over NOTHING must not give OTHERNG).
TEST_F(ParameterTest, ANewValueLeavesNothingOfTheDefault) {
  Parameter *text = make("EXCEPTION", 8, kRfcTypeChar, "'NOTHING'");
  EXPECT_EQ(ParameterSetText(text, "OTHER"), 1);
  EXPECT_EQ(bytesOf(text), "OTHER   ");
  Parameter *number = make("COUNT", 6, kRfcTypeChar, "'999999'");
  EXPECT_EQ(ParameterSetInt(number, 7), 1);
  EXPECT_EQ(bytesOf(number), "7     ");
  Parameter *digits = make("NUMBER", 4, kRfcTypeNumText, "'9999'");
  EXPECT_EQ(ParameterSetText(digits, "5"), 1);
  EXPECT_EQ(bytesOf(digits), "0005");
}

TEST_F(ParameterTest, PackedDefaultReadsBackWithItsDecimals) {
  Parameter *parameter = make("AMOUNT", 3, kRfcTypePacked, "'1.5'", 2);
  EXPECT_EQ(textOf(ParameterGetText(parameter)), "1.500000");
}

TEST_F(ParameterTest, SetTextStartsFromTheInitialValue) {
  struct {
    uint32_t type, length;
    const char *text;
    int result;
    std::string value;
  } cases[] = {
      {kRfcTypeChar, 5, "AB", 1, "AB   "},
      {kRfcTypeNumText, 6, "42", 1, "000042"},
      {kRfcTypeDate, 8, "2024", 1, "20240000"},
      {kRfcTypeBytes, 2, "A", 1, std::string("\x0A\0", 2)},
      {kRfcTypeBytes, 2, "1G", 0, std::string(2, '\0')}, // failed: the reset value stays
      {kRfcTypeInt2, 2, "-2", 1, "\xFE\xFF"},
  };
  for (const auto &c : cases) {
    Parameter *parameter = make("P", c.length, c.type);
    std::memset(parameter->value, 'Q', parameter->length);
    EXPECT_EQ(ParameterSetText(parameter, c.text), c.result) << c.text;
    EXPECT_EQ(bytesOf(parameter), c.value) << c.text;
  }
}

TEST_F(ParameterTest, SetIntWritesTheNumberOrRefusesIt) {
  struct {
    uint32_t type, length, decimals;
    int32_t number;
    int result;
    std::string value; // after the call; the value was "Q" bytes before
  } cases[] = {
      {kRfcTypeNumText, 6, 0, 42, 1, "000042"},
      {kRfcTypeChar, 6, 0, 42, 1, "42    "},
      {kRfcTypeNumText, 4, 0, -5, 0, "QQQQ"}, // numeric text holds no sign
      {kRfcTypeChar, 6, 0, -123456, 0, "QQQQQQ"}, // seven characters do not fit
      {kRfcTypeNumText, 3, 0, 1000, 0, "QQQ"},
      {kRfcTypeNumText, 3, 0, 999, 1, "999"},
      {kRfcTypeInt, 4, 0, -2, 1, "\xFE\xFF\xFF\xFF"},
      {kRfcTypeInt, 2, 0, 1, 0, "QQ"},            // a 4-byte integer of 2 bytes: nothing written
      {kRfcTypeInt, 8, 0, 1, 0, "QQQQQQQQ"},
      {kRfcTypeInt2, 2, 0, -300, 1, std::string("\xD4\xFE", 2)},
      {kRfcTypeInt2, 2, 0, 40000, 0, "QQ"},
      {kRfcTypeInt1, 1, 0, 255, 1, "\xFF"},
      {kRfcTypeInt1, 1, 0, -1, 0, "Q"},
      {kRfcTypeFloat, 8, 0, 3, 1, std::string("\0\0\0\0\0\0\x08\x40", 8)},
      {kRfcTypeFloat, 4, 0, 3, 0, "QQQQ"},
      {kRfcTypePacked, 3, 2, 999, 1, std::string("\x99\x90\x0C", 3)},
      {kRfcTypePacked, 3, 2, -999, 1, std::string("\x99\x90\x0D", 3)},
      {kRfcTypePacked, 3, 2, 1000, 0, "QQQ"},     // 100000 needs six digits, the field has five
      {kRfcTypePacked, 1, 0, 0, 1, "\x0C"},
      {kRfcTypeDate, 8, 0, 20240101, 0, "QQQQQQQQ"}, // a date is no number
      {kRfcTypeBytes, 1, 0, 1, 0, "Q"},
      {43, 2, 0, 1, 0, "QQ"},
  };
  for (const auto &c : cases) {
    Parameter *parameter = make("P", c.length, c.type, nullptr, c.decimals);
    std::memset(parameter->value, 'Q', parameter->length);
    EXPECT_EQ(ParameterSetInt(parameter, c.number), c.result) << "type " << c.type << ", " << c.number;
    EXPECT_EQ(bytesOf(parameter), c.value) << "type " << c.type << ", " << c.number;
  }
}

TEST_F(ParameterTest, GetTextAndGetIntReadTheValue) {
  Parameter *packed = make("P", 3, kRfcTypePacked, nullptr, 2);
  ParameterSetText(packed, "-12.5");
  EXPECT_EQ(textOf(ParameterGetText(packed)), "-12.500000");
  Parameter *number = make("N", 6, kRfcTypeNumText);
  ParameterSetInt(number, 1234);
  EXPECT_EQ(ParameterGetInt(number), 1234);
  Parameter *small = make("S", 2, kRfcTypeInt2);
  ParameterSetText(small, "-7");
  EXPECT_EQ(ParameterGetInt(small), -7);
  ErrorSet(0);
  EXPECT_EQ(ParameterGetInt(nullptr), 0);
  EXPECT_EQ(ErrorGetLast(), kErrorExtractorArgument); // the Extractor module's code
}

// The mend over zero bytes throughout: `-I S.C=AB` must send "AB" and two
// blanks, and a date nobody sets must go out as "00000000".
TEST_F(ParameterTest, StructuredValueResetsEachFieldByItsType) {
  Parameter *parameter = makeStructured();
  std::string expected = std::string("    ") + "00000000" + "000" + std::string(1, '\0') +
                         std::string(12, '\0');
  EXPECT_EQ(bytesOf(parameter), expected);
  EXPECT_EQ(ParameterSetElementText(parameter, "c", "AB"), 1);
  EXPECT_EQ(bytesOf(parameter).substr(0, 4), "AB  ");
  EXPECT_EQ(textOf(ParameterGetElementText(parameter, "D")), "00000000");
  EXPECT_EQ(ParameterReset(parameter), 1);
  EXPECT_EQ(bytesOf(parameter), expected);
  // A text for the whole structured value is copied from its first byte
  // over the reset value.
  EXPECT_EQ(ParameterSetText(parameter, "XYZ"), 1);
  EXPECT_EQ(bytesOf(parameter), "XYZ " + expected.substr(4));
}

TEST_F(ParameterTest, ElementWritesDoNotClearTheElement) {
  Parameter *parameter = makeStructured();
  StructureAddNewElement(structure, "F", 5, 0, kRfcTypeChar, 0); // overlays C and D
  EXPECT_EQ(ParameterSetElementText(parameter, "F", "ABCDE"), 1);
  EXPECT_EQ(ParameterSetElementText(parameter, "f", "XY"), 1);
  EXPECT_EQ(bytesOf(parameter).substr(0, 5), "XYCDE");
  EXPECT_EQ(ParameterSetElementInt(parameter, "C", 7), 1);
  EXPECT_EQ(bytesOf(parameter).substr(0, 5), "7YCDE");
  EXPECT_EQ(ParameterSetElementInt(parameter, "N", 5), 1);
  EXPECT_EQ(bytesOf(parameter).substr(12, 3), "005");
}

TEST_F(ParameterTest, ElementAccessByType) {
  Parameter *parameter = makeStructured();
  struct {
    const char *element;
    int32_t number;
    int result;
    const char *text; // ParameterGetElementText afterwards
    int32_t read;     // ParameterGetElementInt afterwards
  } cases[] = {
      {"N", 123, 1, "123", 123},
      {"N", 1234, 0, "123", 123}, // does not fit: unchanged
      {"I", -5, 1, "-5", -5},
      {"S", -300, 1, "-300", -300},
      {"S", 32768, 0, "-300", -300},
      {"B", 200, 1, "200", 200},
      {"P", 12, 1, "12.000000", 0}, // a packed element reads 0 as an integer
      {"P", 100, 0, "12.000000", 0},
      {"D", 1, 0, "00000000", 0},
      {"X", 1, 0, "00", 0},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(ParameterSetElementInt(parameter, c.element, c.number), c.result) << c.element << " " << c.number;
    EXPECT_EQ(textOf(ParameterGetElementText(parameter, c.element)), c.text) << c.element;
    EXPECT_EQ(ParameterGetElementInt(parameter, c.element), c.read) << c.element;
  }
}

TEST_F(ParameterTest, ElementIntegerStopsAtTheElementsEnd) {
  Parameter *parameter = makeStructured();
  ParameterSetElementText(parameter, "N", "123");
  ParameterSetElementText(parameter, "C", "  42");
  // N is followed by byte 15, then P; put digits right behind it.
  parameter->value[15] = '9';
  EXPECT_EQ(ParameterGetElementInt(parameter, "N"), 123);
  EXPECT_EQ(ParameterGetElementInt(parameter, "C"), 42);
}

TEST_F(ParameterTest, ElementFailuresChangeNothing) {
  Parameter *parameter = makeStructured();
  StructureAddNewElement(structure, "OUTSIDE", 4, 26, kRfcTypeChar, 0); // bytes 26..29 of 28
  Parameter *scalar = make("PLAIN", 4, kRfcTypeChar);
  std::string before = bytesOf(parameter);
  struct {
    const char *what;
    std::function<bool()> call;
    ErrorCode code;
  } cases[] = {
      {"unknown element", [&] { return ParameterSetElementText(parameter, "NONE", "A") == 0; },
       kErrorParameterNotFound},
      {"unknown element, int", [&] { return ParameterSetElementInt(parameter, "NONE", 1) == 0; },
       kErrorParameterNotFound},
      {"unknown element, get", [&] { return ParameterGetElementText(parameter, "NONE") == nullptr; },
       kErrorParameterNotFound},
      {"unknown element, get int", [&] { return ParameterGetElementInt(parameter, "NONE") == 0; },
       kErrorParameterNotFound},
      {"element outside the value", [&] { return ParameterSetElementText(parameter, "OUTSIDE", "A") == 0; },
       kErrorParameterArgument},
      {"element outside, get", [&] { return ParameterGetElementText(parameter, "OUTSIDE") == nullptr; },
       kErrorParameterArgument},
      {"null text", [&] { return ParameterSetElementText(parameter, "C", nullptr) == 0; }, kErrorParameterArgument},
      {"null name", [&] { return ParameterSetElementText(parameter, nullptr, "A") == 0; }, kErrorParameterArgument},
      {"null parameter", [] { return ParameterGetElementInt(nullptr, "C") == 0; }, kErrorParameterArgument},
      {"null text, whole value", [&] { return ParameterSetText(parameter, nullptr) == 0; }, kErrorParameterArgument},
  };
  for (auto &c : cases) {
    ErrorSet(0);
    EXPECT_TRUE(c.call()) << c.what;
    EXPECT_EQ(ErrorGetLast(), c.code) << c.what;
    EXPECT_EQ(bytesOf(parameter), before) << c.what;
  }
  // Without structure the lookup records its own code first, then
  // kErrorParameterNotFound.
  ErrorSet(0);
  EXPECT_EQ(ParameterSetElementText(scalar, "C", "A"), 0);
  EXPECT_EQ(ErrorGetLast(), kErrorParameterNotFound);
  EXPECT_EQ(bytesOf(scalar), "    ");
  ErrorSetTrace(1);
  testing::internal::CaptureStderr();
  ParameterGetElementText(scalar, "C");
  std::string trace = testing::internal::GetCapturedStderr();
  ErrorSetTrace(0);
  EXPECT_NE(trace.find("Module Structure, Error Code 0005"), std::string::npos) << trace;
  EXPECT_LT(trace.find("Structure"), trace.find("Module Parameter, Error Code 0003")) << trace;
}

TEST_F(ParameterTest, NullAndValuelessParametersAreRefused) {
  Parameter hollow{}; // no value buffer
  ErrorSet(0);
  EXPECT_EQ(ParameterReset(&hollow), 0);
  EXPECT_EQ(ErrorGetLast(), kErrorParameterArgument);
  for (Parameter *parameter : {static_cast<Parameter *>(nullptr), &hollow}) {
    ErrorSet(0);
    EXPECT_EQ(ParameterSetText(parameter, "A"), 0);
    EXPECT_EQ(ErrorGetLast(), kErrorParameterArgument);
    ErrorSet(0);
    EXPECT_EQ(ParameterSetInt(parameter, 1), 0);
    EXPECT_EQ(ErrorGetLast(), kErrorParameterArgument);
    ErrorSet(0);
    EXPECT_EQ(ParameterGetText(parameter), nullptr);
    EXPECT_EQ(ErrorGetLast(), kErrorParameterArgument);
  }
  ErrorSet(0);
  EXPECT_EQ(ParameterIsStructured(nullptr), 0);
  EXPECT_EQ(ErrorGetLast(), kErrorParameterArgument);
  ErrorSet(0);
  ParameterDestroy(nullptr);
  EXPECT_EQ(ErrorGetLast(), kErrorParameterArgument);
}

TEST_F(ParameterTest, IsStructuredFollowsTheStructure) {
  EXPECT_EQ(ParameterIsStructured(make("A", 1, kRfcTypeChar)), 0);
  EXPECT_EQ(ParameterIsStructured(makeStructured()), 1);
}

} // namespace
