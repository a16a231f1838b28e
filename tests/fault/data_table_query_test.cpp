// The table extraction's condition under faults: whichever allocation fails
// while a condition is stored, DataTableSetCondition fails with 0x00020002
// and leaves OPTIONS without a line (never a part of the condition, which
// would select other rows), or stores every line. Nothing leaks.
#include "extract/data_table.h"

#include "core/error.h"
#include "tests/support/data_table_rows.h"
#include "tests/support/fault_sweep.h"
#include "tests/support/logged_on_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using DataTableQueryFaultTest = LoggedOnTest;

TEST_F(DataTableQueryFaultTest, AllocationFailuresWhileStoringTheCondition) {
  const std::string condition = std::string(70, 'X') + " OR " + std::string(70, 'Y') + " OR CARRID = 'LH'";
  const std::vector<std::string> expected = {std::string(70, 'X'), "OR", std::string(70, 'Y'), "OR CARRID = 'LH'"};
  DataTable *table = DataTableCreate(session_, "SCARR", nullptr, 0);
  ASSERT_NE(table, nullptr) << session_->message;
  FaultSweep<int> sweep;
  sweep.what = "DataTableSetCondition";
  sweep.prepare = [&] { ASSERT_EQ(DataTableSetCondition(table, "CARRID = 'AA'"), 1); };
  sweep.attempt = [&] { return DataTableSetCondition(table, condition.c_str()); };
  sweep.accept = [&](const int &stored, const FaultRun &run) {
    std::vector<std::string> lines = ConditionLines(table);
    return stored ? lines == expected : run.injected && run.code == kErrorDataTableAlloc && lines.empty();
  };
  // The lines a run stored are the table's until the next condition: an
  // empty one releases them.
  sweep.cleanup = [&](int &) { ASSERT_EQ(DataTableSetCondition(table, ""), 1); };
  SweepFaults(sweep);
  DataTableDestroy(table);
}

} // namespace
