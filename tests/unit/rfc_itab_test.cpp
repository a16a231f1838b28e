// Internal tables and installed structure types of the stand-in RFC library.
#include "tests/support/rfc_client.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(RfcItab, GrowsWithoutLimitAndKeepsLineAddresses) {
  TestTable table("GROW", 7);
  ASSERT_NE(table.itab, nullptr);
  const uint32_t count = 100000; // many blocks of lines
  std::vector<char *> addresses;
  for (uint32_t i = 0; i < count; ++i) {
    char *line = static_cast<char *>(ItAppLine(table.itab));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(std::string(line, 7), std::string(7, '\0')) << "a new line is zero-filled";
    std::snprintf(line, 7, "%06u", i % 1000000);
    addresses.push_back(line);
  }
  EXPECT_EQ(ItFill(table.itab), count);
  EXPECT_EQ(ItLeng(table.itab), 7u);
  for (uint32_t i : {1u, 2u, 9362u, 9363u, 50000u, count}) {
    EXPECT_EQ(ItGetLine(table.itab, i), addresses[i - 1]) << i;
    char expected[8];
    std::snprintf(expected, sizeof expected, "%06u", i - 1);
    EXPECT_EQ(std::string(static_cast<char *>(ItGetLine(table.itab, i))), expected);
  }
}

TEST(RfcItab, LinesOutsideTheTableAreNull) {
  TestTable table("T", 4);
  EXPECT_EQ(ItGetLine(table.itab, 1), nullptr);
  table.Append("abcd");
  EXPECT_EQ(ItGetLine(table.itab, 0), nullptr);
  EXPECT_NE(ItGetLine(table.itab, 1), nullptr);
  EXPECT_EQ(ItGetLine(table.itab, 2), nullptr);
}

TEST(RfcItab, FreeEmptiesAndTheHandleStaysValid) {
  TestTable table("T", 3);
  table.Append("abc");
  table.Append("def");
  EXPECT_EQ(ItFree(table.itab), 0);
  EXPECT_EQ(ItFill(table.itab), 0u);
  EXPECT_EQ(ItLeng(table.itab), 3u);
  EXPECT_EQ(ItGetLine(table.itab, 1), nullptr);
  table.Append("ghi");
  EXPECT_EQ(table.Line(1), "ghi");
}

TEST(RfcItab, NullAndDeletedHandlesGiveNothing) {
  EXPECT_EQ(ItAppLine(nullptr), nullptr);
  EXPECT_EQ(ItGetLine(nullptr, 1), nullptr);
  EXPECT_EQ(ItFill(nullptr), 0u);
  EXPECT_EQ(ItLeng(nullptr), 0u);
  EXPECT_EQ(ItFree(nullptr), 0);
  EXPECT_EQ(ItDelete(nullptr), 0);
  ItHandle gone = ItCreate("GONE", 5, 0, 0);
  ASSERT_NE(ItAppLine(gone), nullptr);
  EXPECT_EQ(ItDelete(gone), 0);
  // The handle no longer names a table: no access to freed memory.
  EXPECT_EQ(ItFill(gone), 0u);
  EXPECT_EQ(ItAppLine(gone), nullptr);
  EXPECT_EQ(ItDelete(gone), 0);
}

TEST(RfcItab, ZeroLengthLinesAreCounted) {
  TestTable table("EMPTY", 0);
  EXPECT_NE(ItAppLine(table.itab), nullptr);
  EXPECT_NE(ItAppLine(table.itab), nullptr);
  EXPECT_EQ(ItFill(table.itab), 2u);
  EXPECT_EQ(ItLeng(table.itab), 0u);
}

TEST(RfcInstall, HandlesAboveTenAndTheSameHandleForTheSameStructure) {
  std::vector<TestField> fields = {{"A", kRfcTypeChar, 3}, {"B", kRfcTypeInt, 4}};
  RfcTypeHandle first = Install("ZTEST_SAME", fields);
  EXPECT_GT(first, kRfcTypeLastScalar);
  EXPECT_EQ(Install("ZTEST_SAME", fields), first);
  RfcTypeHandle other = Install("ZTEST_SAME", {{"A", kRfcTypeChar, 4}, {"B", kRfcTypeInt, 4}});
  EXPECT_GT(other, kRfcTypeLastScalar);
  EXPECT_NE(other, first);
  EXPECT_NE(Install("ZTEST_OTHER", fields), first);
}

TEST(RfcInstall, RefusesWhatCannotBeLaidOut) {
  RfcTypeHandle handle = 0;
  RfcFieldEntry nested[] = {{"A", kRfcTypeTable, 4, 0, 0}};
  EXPECT_NE(RfcInstallStructure("ZBAD", nested, 1, &handle), 0);
  EXPECT_EQ(LastKey(), "RFC_ERROR_PROGRAM");
  RfcFieldEntry unknown[] = {{"A", 4711, 4, 0, 0}};
  EXPECT_NE(RfcInstallStructure("ZBAD", unknown, 1, &handle), 0);
  RfcFieldEntry unnamed[] = {{nullptr, kRfcTypeChar, 4, 0, 0}};
  EXPECT_NE(RfcInstallStructure("ZBAD", unnamed, 1, &handle), 0);
  EXPECT_NE(RfcInstallStructure(nullptr, unknown, 0, &handle), 0);
  EXPECT_NE(RfcInstallStructure("ZBAD", nullptr, 1, &handle), 0);
  RfcFieldEntry huge[] = {{"A", kRfcTypeChar, 0xFFFFFFFEu, 0, 0}, {"B", kRfcTypeInt, 4, 0, 0}};
  EXPECT_NE(RfcInstallStructure("ZBAD", huge, 2, &handle), 0);
  EXPECT_EQ(handle, 0u);
  // A structure without fields is a structure of length 0.
  EXPECT_EQ(RfcInstallStructure("ZEMPTY", nullptr, 0, &handle), 0);
  EXPECT_GT(handle, kRfcTypeLastScalar);
}

} // namespace
