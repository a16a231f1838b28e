// Internal tables: growth with initialised rows, field access by name as
// text and integer, refusals that leave the table unchanged, attach and
// detach of internal tables.
#include "dictionary/table.h"

#include "core/allocator.h"
#include "core/error.h"
#include "core/rfc_binding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr uint32_t kRowLength = 64;

// One field of every kind; bytes 51 and 60..63 belong to no field.
struct FieldDef {
  const char *name;
  uint32_t offset, length, type, decimals;
};
constexpr FieldDef kFields[] = {
    {"CHAR", 0, 10, kRfcTypeChar, 0},    {"DATE", 10, 8, kRfcTypeDate, 0},
    {"TIME", 18, 6, kRfcTypeTime, 0},    {"NUMC", 24, 6, kRfcTypeNumText, 0},
    {"PACKED", 30, 3, kRfcTypePacked, 2}, {"RAW", 33, 3, kRfcTypeBytes, 0},
    {"INT4", 36, 4, kRfcTypeInt, 0},     {"FLOAT", 40, 8, kRfcTypeFloat, 0},
    {"INT2", 48, 2, kRfcTypeInt2, 0},    {"INT1", 50, 1, kRfcTypeInt1, 0},
    {"ITAB", 52, 4, kRfcTypeTable, 0},   {"NESTED", 56, 4, 11, 0},
};

// What a new row holds: blanks for character and the codes without an
// initial value of their own, "0" for date, time and numeric text, zero
// bytes for the numbers and raw bytes, and zero bytes (as the RFC library
// gives them) between fields.
std::string NewRow() {
  std::string row(kRowLength, '\0');
  row.replace(0, 10, 10, ' ');
  row.replace(10, 20, 20, '0');
  row.replace(52, 8, 8, ' ');
  return row;
}

class TableTest : public ::testing::Test {
protected:
  void SetUp() override {
    live_ = AllocatorLiveBlocks();
    structure_ = StructureCreate("ROW", kRowLength, 0);
    for (const FieldDef &f : kFields)
      StructureAddNewElement(structure_, f.name, f.length, f.offset, f.type, f.decimals);
    table_ = TableCreate("Rows", kRowLength);
    ASSERT_NE(table_, nullptr);
    table_->structure = structure_;
  }
  void TearDown() override {
    TableDestroy(table_);
    StructureDestroy(structure_);
    EXPECT_EQ(AllocatorLiveBlocks(), live_);
  }
  std::string Row(uint32_t n) {
    const char *row = static_cast<const char *>(TableGetRow(table_, n));
    return row ? std::string(row, kRowLength) : std::string();
  }
  std::string Text(uint32_t row, const char *field) {
    AllocatorText text(TableGetFieldText(table_, row, field));
    return text ? text.get() : "<null>";
  }
  Structure *structure_ = nullptr;
  Table *table_ = nullptr;
  long live_ = 0;
};

TEST_F(TableTest, CreationKeepsNameAndLengthAndStartsEmpty) {
  EXPECT_STREQ(table_->name, "Rows");
  EXPECT_EQ(table_->rowLength, kRowLength);
  EXPECT_EQ(TableGetRowLength(table_), kRowLength);
  EXPECT_EQ(TableGetRowCount(table_), 0u);
  EXPECT_EQ(table_->typeHandle, 0u);
  EXPECT_EQ(TableGetRow(table_, 1), nullptr);
}

TEST_F(TableTest, SettingARowBeyondTheEndAppendsInitialisedRows) {
  ASSERT_EQ(TableSetFieldText(table_, "x", 1, "CHAR"), 1);
  // A row filled from an input file that sets only some fields: unset
  // numbers must read as 0, not as blanks taken for numbers (8224, 32).
  // Row count + 3: exactly three new rows, rows 2 and 3 untouched since.
  ASSERT_EQ(TableSetFieldText(table_, "AB", 4, "char"), 1);
  EXPECT_EQ(TableGetRowCount(table_), 4u);
  EXPECT_EQ(Row(2), NewRow());
  EXPECT_EQ(Row(3), NewRow());
  std::string expected = NewRow();
  expected.replace(0, 10, "AB        ");
  EXPECT_EQ(Row(4), expected);
}

TEST_F(TableTest, SettingAFieldChangesOnlyItsBytes) {
  for (const FieldDef &f : kFields) {
    if (f.type == kRfcTypeTable || f.type > kRfcTypeLastScalar)
      continue;
    ASSERT_EQ(TableSetFieldText(table_, "7", 1, "CHAR"), 1);
    std::string before = Row(1);
    ASSERT_EQ(TableSetFieldText(table_, "11", 1, f.name), 1) << f.name;
    std::string after = Row(1);
    for (uint32_t i = 0; i < kRowLength; ++i) {
      if (i < f.offset || i >= f.offset + f.length) {
        EXPECT_EQ(after[i], before[i]) << f.name << " touched byte " << i;
      }
    }
    EXPECT_NE(after.substr(f.offset, f.length), before.substr(f.offset, f.length)) << f.name;
  }
}

TEST_F(TableTest, TextsAreConvertedByTheFieldsTypeLengthAndDecimals) {
  struct Case {
    const char *field, *text;
    std::string bytes;     // the field's bytes afterwards
    const char *readBack;  // TableGetFieldText
  };
  const Case cases[] = {
      {"CHAR", "AB", "AB        ", "AB"},
      {"NUMC", "42", "000042", "000042"},
      {"DATE", "2024", "20240000", "20240000"},
      {"TIME", "1230", "123000", "123000"},
      {"PACKED", "12.34", std::string("\x01\x23\x4C", 3), "12.340000"},
      {"PACKED", "-1.5", std::string("\x00\x15\x0D", 3), "-1.500000"},
      {"RAW", "0aFf10", std::string("\x0A\xFF\x10", 3), "0AFF10"},
      // A text the field's type does not take leaves the field at its
      // initial value; the result stays 1.
      {"RAW", "01ZZ", std::string("\x00\x00\x00", 3), "000000"},
      {"INT4", "-7", std::string("\xF9\xFF\xFF\xFF", 4), "-7"},
      {"INT2", "-2", std::string("\xFE\xFF", 2), "-2"},
      {"INT1", "200", std::string("\xC8", 1), "200"},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(TableSetFieldText(table_, c.text, 1, c.field), 1) << c.field << " " << c.text;
    const Element *element = StructureFindElement(structure_, c.field);
    EXPECT_EQ(Row(1).substr(element->offset, element->length), c.bytes) << c.field << " " << c.text;
    EXPECT_EQ(Text(1, c.field), c.readBack) << c.field << " " << c.text;
  }
}

TEST_F(TableTest, IntegerReadingsByType) {
  char *row = nullptr;
  ASSERT_EQ(TableSetFieldText(table_, "", 1, "CHAR"), 1);
  row = static_cast<char *>(TableGetRow(table_, 1));
  std::memcpy(row + 48, "\xFF\xFF", 2); // INT2
  std::memcpy(row + 50, "\xFF", 1);     // INT1
  const int32_t int4 = -123456;
  std::memcpy(row + 36, &int4, 4);
  ASSERT_EQ(TableSetFieldText(table_, "123.45", 1, "PACKED"), 1);
  ASSERT_EQ(TableSetFieldText(table_, "  -42abc", 1, "CHAR"), 1);
  EXPECT_EQ(TableGetFieldInt(table_, 1, "INT2"), -1);
  EXPECT_EQ(TableGetFieldInt(table_, 1, "INT1"), 255);
  EXPECT_EQ(TableGetFieldInt(table_, 1, "INT4"), -123456);
  EXPECT_EQ(TableGetFieldInt(table_, 1, "PACKED"), 123);
  EXPECT_EQ(TableGetFieldInt(table_, 1, "CHAR"), -42);
  EXPECT_EQ(TableGetFieldInt(table_, 1, "DATE"), 0); // "00000000"
}

TEST_F(TableTest, IntegersWrittenIntoFieldsThatHoldThem) {
  struct Case {
    const char *field;
    int32_t value;
    const char *readBack;
  };
  const Case cases[] = {
      {"CHAR", -5, "-5"},  {"NUMC", 42, "000042"}, {"INT4", 99999, "99999"},
      {"INT2", -300, "-300"}, {"INT1", 255, "255"}, {"PACKED", 7, "7.000000"},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(TableSetFieldInt(table_, c.value, 2, c.field), 1) << c.field;
    EXPECT_EQ(Text(2, c.field), c.readBack) << c.field;
  }
  EXPECT_EQ(TableGetRowCount(table_), 2u);
}

TEST_F(TableTest, IntegersAFieldCannotHoldAreRefusedWithoutChange) {
  // A date, time or raw-bytes field holds no number, a 1-byte integer no
  // 256, a 6-digit numeric text no 1234567: nothing is written, no row is
  // added, and the field is not overwritten with initial bytes.
  ASSERT_EQ(TableSetFieldText(table_, "20240131", 1, "DATE"), 1);
  std::string before = Row(1);
  const std::pair<const char *, int32_t> refused[] = {
      {"DATE", 5}, {"TIME", 5}, {"RAW", 5}, {"INT1", 256}, {"INT2", 40000}, {"NUMC", 1234567}};
  for (const auto &[field, value] : refused) {
    EXPECT_EQ(TableSetFieldInt(table_, value, 1, field), 0) << field;
    EXPECT_EQ(TableSetFieldInt(table_, value, 3, field), 0) << field;
  }
  EXPECT_EQ(Row(1), before);
  EXPECT_EQ(TableGetRowCount(table_), 1u);
}

TEST_F(TableTest, ReadsBeyondTheRowsOrOfUnknownFieldsYieldNothingAndRecordNothing) {
  ASSERT_EQ(TableSetFieldText(table_, "a", 2, "CHAR"), 1);
  ErrorSet(0);
  EXPECT_EQ(TableGetFieldText(table_, 3, "CHAR"), nullptr);
  EXPECT_EQ(TableGetFieldParameter(table_, 3, "CHAR"), nullptr);
  EXPECT_EQ(TableGetFieldInt(table_, 3, "INT4"), 0);
  EXPECT_EQ(TableGetFieldText(table_, 0, "CHAR"), nullptr);
  EXPECT_EQ(TableGetFieldText(table_, 1, "NOSUCH"), nullptr);
  EXPECT_EQ(TableSetFieldText(table_, "x", 5, "NOSUCH"), 0);
  EXPECT_EQ(TableSetFieldInt(table_, 1, 5, "NOSUCH"), 0);
  EXPECT_EQ(ErrorGetLast(), 0u);
  EXPECT_EQ(TableGetRowCount(table_), 2u);
}

TEST_F(TableTest, RowZeroIsRefusedWithoutWriting) {
  ASSERT_EQ(TableSetFieldText(table_, "keep", 1, "CHAR"), 1);
  std::string before = Row(1);
  ErrorSet(0);
  EXPECT_EQ(TableSetFieldText(table_, "new", 0, "CHAR"), 0);
  EXPECT_EQ(ErrorGetLast(), kErrorTableArgument);
  ErrorSet(0);
  EXPECT_EQ(TableSetFieldInt(table_, 9, 0, "INT4"), 0);
  EXPECT_EQ(ErrorGetLast(), kErrorTableArgument);
  EXPECT_EQ(TableGetRowCount(table_), 1u);
  EXPECT_EQ(Row(1), before);
}

TEST_F(TableTest, MissingArgumentsAreRefusedBeforeAnyChange) {
  Table bare{};
  struct Case {
    const char *what;
    bool (*run)(Table *table);
  };
  const Case cases[] = {
      {"set text on null table", [](Table *) { return TableSetFieldText(nullptr, "x", 1, "CHAR") == 0; }},
      {"set text without text", [](Table *t) { return TableSetFieldText(t, nullptr, 1, "CHAR") == 0; }},
      {"set text without field", [](Table *t) { return TableSetFieldText(t, "x", 1, nullptr) == 0; }},
      {"set int on null table", [](Table *) { return TableSetFieldInt(nullptr, 1, 1, "INT4") == 0; }},
      {"get text without field", [](Table *t) { return TableGetFieldText(t, 1, nullptr) == nullptr; }},
      {"get int on null table", [](Table *) { return TableGetFieldInt(nullptr, 1, "INT4") == 0; }},
      {"get parameter on null table", [](Table *) { return TableGetFieldParameter(nullptr, 1, "X") == nullptr; }},
      {"create without name", [](Table *) { return TableCreate(nullptr, 4) == nullptr; }},
      {"create for structure without session",
       [](Table *) { return TableCreateForStructure(nullptr, "T", "RFCTEST") == nullptr; }},
      {"clear null", [](Table *) { return TableClear(nullptr) == 0; }},
      {"destroy null", [](Table *) { return TableDestroy(nullptr) == 0; }},
      {"row count of null", [](Table *) { return TableGetRowCount(nullptr) == 0; }},
      {"row length of null", [](Table *) { return TableGetRowLength(nullptr) == 0; }},
      {"row of null", [](Table *) { return TableGetRow(nullptr, 1) == nullptr; }},
      {"attach null handle", [](Table *t) { return TableAttachHandle(t, nullptr) == 0; }},
      {"detach from null", [](Table *) { return TableDetachHandle(nullptr) == nullptr; }},
  };
  for (const Case &c : cases) {
    ErrorSet(0);
    EXPECT_TRUE(c.run(table_)) << c.what;
    EXPECT_EQ(ErrorGetLast(), kErrorTableArgument) << c.what;
  }
  // A table without structure: the field operations need one.
  ErrorSet(0);
  EXPECT_EQ(TableSetFieldText(&bare, "x", 1, "CHAR"), 0);
  EXPECT_EQ(ErrorGetLast(), kErrorTableArgument);
  EXPECT_EQ(TableGetRowCount(table_), 0u);
}

TEST_F(TableTest, AFieldReachingPastTheRowIsNeverTouched) {
  // A layout that does not fit the rows (R/3 reported more than the row
  // holds): the field is refused instead of written past the row.
  Structure *wide = StructureCreate("WIDE", 8, 0);
  StructureAddNewElement(wide, "INSIDE", 4, 0, kRfcTypeChar, 0);
  StructureAddNewElement(wide, "OUTSIDE", 8, 4, kRfcTypeChar, 0);
  Table *narrow = TableCreate("NARROW", 8);
  narrow->structure = wide;
  ErrorSet(0);
  EXPECT_EQ(TableSetFieldText(narrow, "x", 1, "OUTSIDE"), 0);
  EXPECT_EQ(ErrorGetLast(), kErrorTableArgument);
  EXPECT_EQ(TableGetRowCount(narrow), 0u);
  ASSERT_EQ(TableSetFieldText(narrow, "in", 1, "INSIDE"), 1);
  EXPECT_EQ(TableGetFieldText(narrow, 1, "OUTSIDE"), nullptr);
  TableDestroy(narrow);
  StructureDestroy(wide);
}

TEST_F(TableTest, FieldParameterIsACopyNamedAfterTheField) {
  ASSERT_EQ(TableSetFieldText(table_, "12.34", 1, "PACKED"), 1);
  Parameter *copy = TableGetFieldParameter(table_, 1, "packed");
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy->name, "PACKED");
  EXPECT_EQ(copy->type, kRfcTypePacked);
  EXPECT_EQ(copy->length, 3u);
  EXPECT_EQ(copy->decimals, 0u);
  EXPECT_EQ(std::string(copy->value, 3), std::string("\x01\x23\x4C", 3));
  copy->value[0] = 0x09;
  EXPECT_EQ(Row(1)[30], 0x01);
  ParameterDestroy(copy);
}

TEST_F(TableTest, ClearKeepsTheTableUsable) {
  ASSERT_EQ(TableSetFieldText(table_, "a", 3, "CHAR"), 1);
  EXPECT_EQ(TableClear(table_), 1);
  EXPECT_EQ(TableGetRowCount(table_), 0u);
  ASSERT_EQ(TableSetFieldText(table_, "b", 1, "CHAR"), 1);
  EXPECT_EQ(Text(1, "CHAR"), "b");
}

TEST_F(TableTest, DetachAndAttach) {
  ASSERT_EQ(TableSetFieldText(table_, "kept", 2, "CHAR"), 1);
  ItHandle itab = TableDetachHandle(table_);
  ASSERT_NE(itab, nullptr);
  ErrorSet(0);
  EXPECT_EQ(TableGetRowCount(table_), 0u);
  EXPECT_EQ(TableGetRowLength(table_), 0u);
  EXPECT_EQ(TableClear(table_), 0);
  EXPECT_EQ(ErrorGetLast(), 0u);
  EXPECT_EQ(TableDetachHandle(table_), nullptr);
  EXPECT_EQ(ErrorGetLast(), kErrorTableArgument);
  EXPECT_EQ(ItFill(itab), 2u); // the rows went with the handle

  ASSERT_EQ(TableAttachHandle(table_, itab), 1);
  EXPECT_EQ(Text(2, "CHAR"), "kept");
  // Attaching the handle the table holds keeps it alive.
  ASSERT_EQ(TableAttachHandle(table_, itab), 1);
  EXPECT_EQ(TableGetRowCount(table_), 2u);
  // Attaching another one replaces it; the table owns the new one.
  ItHandle other = ItCreate("OTHER", kRowLength, 0, 0);
  ASSERT_EQ(TableAttachHandle(table_, other), 1);
  EXPECT_EQ(TableGetRowCount(table_), 0u);
}

TEST_F(TableTest, DestroyingADetachedTableLeavesItsHandleToTheCaller) {
  Table *table = TableCreate("T", 4);
  ItHandle itab = TableDetachHandle(table);
  TableDestroy(table);
  ItAppLine(itab);
  EXPECT_EQ(ItFill(itab), 1u);
  ItDelete(itab);
}

TEST_F(TableTest, AFailedRowAppendFailsTheWrite) {
  // The RFC library refuses to append to a table it no longer knows; the
  // write then fails instead of writing through a missing row.
  Structure *empty = StructureCreate("EMPTY", 0, 0);
  StructureAddNewElement(empty, "NOTHING", 0, 0, kRfcTypeChar, 0);
  Table *table = TableCreate("GONE", 0);
  table->structure = empty;
  ItHandle itab = TableDetachHandle(table);
  ItDelete(itab);
  table->itab = itab; // stale: every It* operation refuses it
  ErrorSet(0);
  EXPECT_EQ(TableSetFieldText(table, "x", 1, "NOTHING"), 0);
  EXPECT_EQ(ErrorGetLast(), kErrorTableAlloc);
  table->itab = nullptr;
  TableDestroy(table);
  StructureDestroy(empty);
}

} // namespace
