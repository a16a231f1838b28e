// The table extraction's condition and decimals under faults: whichever
// allocation fails while a condition is stored, DataTableSetCondition fails
// with 0x00020002 and leaves OPTIONS without a line (never a part of the
// condition, which would select other rows), or stores every line; the
// decimals fail with 0x00020003 while the dictionary cannot be read, and a
// later question succeeds. Nothing leaks.
#include "extract/data_table.h"

#include "core/allocator.h"
#include "core/error.h"
#include "tests/support/data_table_rows.h"
#include "tests/support/logged_on_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr ErrorCode kMemory = 0x00020002;
constexpr ErrorCode kNotFound = 0x00020003;

using DataTableQueryFaultTest = LoggedOnTest;

TEST_F(DataTableQueryFaultTest, AllocationFailuresWhileStoringTheCondition) {
  const std::string condition = std::string(70, 'X') + " OR " + std::string(70, 'Y') + " OR CARRID = 'LH'";
  const std::vector<std::string> expected = {std::string(70, 'X'), "OR", std::string(70, 'Y'), "OR CARRID = 'LH'"};
  DataTable *table = DataTableCreate(session_, "SCARR", nullptr, 0);
  ASSERT_NE(table, nullptr) << session_->message;
  bool completed = false;
  long failures = 0;
  for (long n = 1; n <= 500 && !completed && !HasFailure(); ++n) {
    ASSERT_EQ(DataTableSetCondition(table, "CARRID = 'AA'"), 1);
    long live = AllocatorLiveBlocks();
    ErrorSet(0);
    AllocatorFailAt(n);
    int result = DataTableSetCondition(table, condition.c_str());
    AllocatorFailAt(0);
    if (!result) {
      ++failures;
      EXPECT_EQ(ErrorGetLast(), kMemory) << "allocation " << n;
      EXPECT_EQ(ConditionLines(table), std::vector<std::string>{}) << "allocation " << n;
    } else {
      completed = true;
      EXPECT_EQ(ConditionLines(table), expected);
    }
    EXPECT_EQ(AllocatorLiveBlocks(), live) << "allocation " << n;
  }
  EXPECT_TRUE(completed);
  EXPECT_GT(failures, 0);
  DataTableDestroy(table);
}

TEST_F(DataTableQueryFaultTest, AllocationFailuresWhileReadingTheDictionary) {
  DataTable *table = DataTableCreate(session_, "SFLIGHT", nullptr, 0);
  ASSERT_NE(table, nullptr) << session_->message;
  bool completed = false;
  long failures = 0;
  for (long n = 1; n <= 2000 && !completed && !HasFailure(); ++n) {
    uint32_t decimals = 99;
    ErrorSet(0);
    AllocatorFailAt(n);
    int result = DataTableFieldDecimals(table, "PRICE", &decimals);
    AllocatorFailAt(0);
    if (!result) {
      ++failures;
      EXPECT_EQ(ErrorGetLast(), kNotFound) << "allocation " << n;
      EXPECT_EQ(decimals, 99u);
    } else {
      completed = true;
      EXPECT_EQ(decimals, 2u);
    }
  }
  EXPECT_TRUE(completed);
  EXPECT_GT(failures, 0);
  DataTableDestroy(table);
}

} // namespace
