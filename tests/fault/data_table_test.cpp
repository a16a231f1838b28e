// Table extraction under faults: whichever allocation fails while a DataTable
// is built or fetches its first block, the operation fails with a code and
// releases what it took, or succeeds with the right rows; a connection lost
// between blocks fails the next fetch with kErrorDataTableRemote while nothing
// leaks.
#include "extract/data_table.h"

#include "core/error.h"
#include "tests/support/data_table_rows.h"
#include "tests/support/fault_sweep.h"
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

// A DataTable is built whole, with the rows of the reference, or not at all.
TEST_F(DataTableFaultTest, AllocationFailuresWhileCreating) {
  const std::set<ErrorCode> codes = {kErrorDataTableCreate, kErrorDataTableAlloc,   kErrorDataTableArgument,
                                     kErrorDataTableRemote, kErrorDataChunksCreate, kErrorDataTableNotFound,
                                     kErrorDataTableNotConnected}; // the connection check ran out of memory
  for (const char *name : {"SCARR", "ZWIDEDEMO"}) {
    const std::vector<std::string> reference = Reference(name, 0);
    ASSERT_FALSE(reference.empty()) << name;
    FaultSweep<DataTable *> sweep;
    sweep.what = std::string("DataTableCreate ") + name;
    sweep.attempt = [&] { return DataTableCreate(session_, name, nullptr, 0); };
    sweep.accept = [&](DataTable *const &table, const FaultRun &run) {
      if (!table)
        return run.injected && codes.count(run.code) == 1;
      EXPECT_EQ(ReadAllRows(table), reference);
      return !run.injected && run.code == 0;
    };
    sweep.cleanup = [&](DataTable *&table) {
      if (table)
        DataTableDestroy(table);
      Reconnect();
    };
    SweepFaults(sweep);
  }
}

// The first fetch (the calls' lists and the row buffer) under the same
// sweep: a failed fetch holds no block, and the next request reads the row.
TEST_F(DataTableFaultTest, AllocationFailuresWhileFetching) {
  for (const char *name : {"SFLIGHT", "ZWIDEDEMO"}) {
    const std::vector<std::string> reference = Reference(name, 0);
    ASSERT_FALSE(reference.empty()) << name;
    DataTable *table = nullptr;
    FaultSweep<char *> sweep;
    sweep.what = std::string("DataTableGetRow ") + name;
    sweep.prepare = [&] {
      table = DataTableCreate(session_, name, nullptr, 0);
      ASSERT_NE(table, nullptr) << session_->message;
    };
    sweep.attempt = [&] { return table ? DataTableGetRow(table, 1) : nullptr; };
    sweep.accept = [&](char *const &row, const FaultRun &run) {
      if (!table)
        return false;
      if (row)
        return !run.injected && run.code == 0 && std::string(row, DataTableRowWidth(table)) == reference[0];
      bool failed = run.injected && (run.code == kErrorDataTableRemote || run.code == kErrorDataTableAlloc) &&
                    table->blockRows == 0;
      Reconnect(); // a reply cut off for lack of memory broke the connection
      char *again = DataTableGetRow(table, 1);
      return failed && again && std::string(again, DataTableRowWidth(table)) == reference[0];
    };
    // The system remembers where a block ended for the connection's next
    // read: a new connection for each run leaves nothing of the run behind.
    sweep.cleanup = [&](char *&) {
      if (table)
        DataTableDestroy(table);
      NewConnection();
    };
    SweepFaults(sweep);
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
    TestSystemDropConnection(session_->rfcHandle);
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
