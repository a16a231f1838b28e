// Table extraction under faults: whichever allocation fails while a DataTable
// is built or fetches its first block, the operation fails with a code and
// releases what it took, or succeeds with the right rows; a connection lost
// between blocks fails the next fetch with kErrorDataTableRemote while nothing
// leaks.
#include "extract/data_table.h"

#include "core/allocator.h"
#include "core/error.h"
#include "tests/support/data_table_rows.h"
#include "tests/support/logged_on_session.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

class DataTableFaultTest : public LoggedOnTest {
protected:
  // The rows read without faults; the first creation also brings the
  // structures of RFC_READ_TABLE into the session's cache, where they stay.
  std::vector<std::string> Reference(const char *name, uint32_t budget) {
    DataTable *table = DataTableCreate(session_, name, nullptr, budget);
    EXPECT_NE(table, nullptr) << session_->message;
    if (!table)
      return {};
    std::vector<std::string> rows = ReadAllRows(table);
    DataTableDestroy(table);
    return rows;
  }
};

// Fails the 1st, 2nd, ... allocation of DataTableCreate until one run
// completes without reaching the armed failure.
TEST_F(DataTableFaultTest, AllocationFailuresWhileCreating) {
  for (const char *name : {"SCARR", "ZWIDEDEMO"}) {
    SCOPED_TRACE(name);
    const std::vector<std::string> reference = Reference(name, 0);
    ASSERT_FALSE(reference.empty());
    const std::set<ErrorCode> codes = {kErrorDataTableCreate, kErrorDataTableAlloc,
                                       kErrorDataTableArgument, kErrorDataTableRemote,
                                       kErrorDataChunksCreate, kErrorDataTableNotFound};
    bool completed = false;
    long failures = 0;
    for (long n = 1; n <= 2000 && !completed && !HasFailure(); ++n) {
      long live = AllocatorLiveBlocks();
      ErrorSet(0);
      AllocatorFailAt(n);
      DataTable *table = DataTableCreate(session_, name, nullptr, 0);
      AllocatorFailAt(0);
      ErrorCode code = ErrorGetLast();
      if (!table) {
        ++failures;
        EXPECT_TRUE(codes.count(code)) << "allocation " << n << " left 0x" << std::hex << code;
        EXPECT_EQ(AllocatorLiveBlocks(), live) << "allocation " << n;
        continue;
      }
      // Built despite the armed failure only when it lay beyond the operation.
      EXPECT_EQ(code, 0u) << "allocation " << n;
      completed = true;
      EXPECT_EQ(ReadAllRows(table), reference);
      DataTableDestroy(table);
      EXPECT_EQ(AllocatorLiveBlocks(), live);
    }
    EXPECT_TRUE(completed);
    EXPECT_GT(failures, 0);
  }
}

// The first fetch (the calls' lists and the row buffer) under the same
// sweep: a failed fetch holds no block, and the next request reads the row.
TEST_F(DataTableFaultTest, AllocationFailuresWhileFetching) {
  for (const char *name : {"SFLIGHT", "ZWIDEDEMO"}) {
    SCOPED_TRACE(name);
    const std::vector<std::string> reference = Reference(name, 0);
    ASSERT_FALSE(reference.empty());
    bool completed = false;
    long failures = 0;
    for (long n = 1; n <= 2000 && !completed && !HasFailure(); ++n) {
      DataTable *table = DataTableCreate(session_, name, nullptr, 0);
      ASSERT_NE(table, nullptr);
      ErrorSet(0);
      AllocatorFailAt(n);
      char *row = DataTableGetRow(table, 1);
      AllocatorFailAt(0);
      ErrorCode code = ErrorGetLast();
      if (!row) {
        ++failures;
        EXPECT_TRUE(code == kErrorDataTableRemote || code == kErrorDataTableAlloc)
            << "allocation " << n << " left 0x" << std::hex << code;
        EXPECT_EQ(table->blockRows, 0u);
        row = DataTableGetRow(table, 1);
        ASSERT_NE(row, nullptr) << "allocation " << n;
      } else {
        EXPECT_EQ(code, 0u) << "allocation " << n;
        completed = true;
      }
      EXPECT_EQ(std::string(row, DataTableRowWidth(table)), reference[0]);
      DataTableDestroy(table);
    }
    EXPECT_TRUE(completed);
    EXPECT_GT(failures, 0);
  }
}

// The partner goes away after the first block: the next block fails with
// kErrorDataTableRemote, no block is held afterwards (so an earlier row fails
// too), and the DataTable is released whole.
TEST_F(DataTableFaultTest, ConnectionLostBetweenBlocks) {
  for (const char *name : {"SFLIGHT", "ZWIDEDEMO"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(SimLogon(session_), "");
    DataTable *probe = DataTableCreate(session_, name, nullptr, 0);
    ASSERT_NE(probe, nullptr);
    uint32_t width = DataTableRowWidth(probe);
    DataTableDestroy(probe);
    DataTable *table = DataTableCreate(session_, name, nullptr, 4 * width);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowsPerFetch, 4u);
    for (uint32_t n = 1; n <= 4; ++n)
      ASSERT_NE(DataTableGetRow(table, n), nullptr);
    SimControlDropConnection(session_->rfcHandle);
    EXPECT_NE(DataTableGetRow(table, 2), nullptr); // the held block needs no call
    for (uint32_t n : {5u, 1u}) {
      ErrorSet(0);
      EXPECT_EQ(DataTableGetRow(table, n), nullptr);
      EXPECT_EQ(ErrorGetLast(), kErrorDataTableRemote);
      EXPECT_EQ(table->blockRows, 0u);
    }
    DataTableDestroy(table);
  }
}

} // namespace
