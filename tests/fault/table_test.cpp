// Tables under allocation failures: whichever allocation fails, creating a
// table, writing a field or reading one fails with its module's code (or,
// for a table whose row type cannot be installed, gives one without a type
// handle), releases everything it took and leaves the table's rows as they
// were.
#include "dictionary/table.h"

#include "function/parameter.h"
#include "tests/support/fault_sweep.h"
#include "tests/support/logged_on_session.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using TableFaultTest = LoggedOnTest;

// More digits than a short text holds; a 3-byte packed field with two
// decimals clamps it to its largest value.
constexpr const char *kLongAmount = "12345678901234567890.25";

TEST_F(TableFaultTest, TableOperations) {
  Structure *row = StructureCreate("ROW", 16, 0);
  StructureAddNewElement(row, "TEXT", 10, 0, kRfcTypeChar, 0);
  StructureAddNewElement(row, "AMOUNT", 3, 10, kRfcTypePacked, 2);
  StructureAddNewElement(row, "COUNT", 2, 14, kRfcTypeInt2, 0);

  FaultSweep<Table *> create;
  create.what = "TableCreate";
  create.attempt = [] { return TableCreate("T", 8); };
  create.accept = [](Table *const &table, const FaultRun &run) {
    return FaultResultAcceptable(WholeOrFailed(table), run, {kErrorTableCreate});
  };
  create.cleanup = ReleaseIfMade<Table>(TableDestroy);
  SweepFaults(create);

  Table *table = TableCreate("ROWS", 16);
  table->structure = row;
  // A failed write leaves the table without new rows; each run ends with
  // the table empty.
  struct Write {
    const char *what;
    std::function<int()> write;
    uint32_t rows; // after a successful write
  };
  const Write writes[] = {
      {"TableSetFieldText", [&] { return TableSetFieldText(table, "1.25", 2, "AMOUNT"); }, 2},
      {"TableSetFieldInt", [&] { return TableSetFieldInt(table, -3, 1, "COUNT"); }, 1},
      // Its digits need a working text: memory running out there must fail
      // the write, never store the initial value as if the text were read.
      {"TableSetFieldText long number", [&] { return TableSetFieldText(table, kLongAmount, 1, "AMOUNT"); }, 1},
  };
  for (const Write &write : writes) {
    FaultSweep<int> sweep;
    sweep.what = write.what;
    sweep.attempt = write.write;
    sweep.accept = [&](const int &ok, const FaultRun &run) {
      EXPECT_EQ(TableGetRowCount(table), ok ? write.rows : 0u);
      if (ok && write.what == std::string("TableSetFieldText long number")) {
        FaultInjectionPause pause;
        char *stored = TableGetFieldText(table, 1, "AMOUNT");
        EXPECT_STREQ(stored, "999.990000") << "position " << run.position;
        AllocatorFree(stored);
      }
      // kErrorTableAlloc: the RFC library had no memory for a new line;
      // kErrorAllocatorAlloc: the conversion had none for its working text.
      return FaultResultAcceptable(WholeOrFailed(ok), run,
                                   {kErrorParameterCreate, kErrorTableAlloc, kErrorAllocatorAlloc});
    };
    sweep.cleanup = [&](int &) { TableClear(table); };
    SweepFaults(sweep);
  }

  TableSetFieldText(table, "some text", 1, "TEXT");
  TableSetFieldText(table, "1.25", 1, "AMOUNT");
  const std::string before(static_cast<char *>(TableGetRow(table, 1)), 16);
  for (const char *field : {"TEXT", "AMOUNT"}) {
    FaultSweep<char *> text;
    text.what = std::string("TableGetFieldText ") + field;
    text.attempt = [&] { return TableGetFieldText(table, 1, field); };
    text.accept = [](char *const &made, const FaultRun &run) {
      return FaultResultAcceptable(WholeOrFailed(made), run, {kErrorAllocatorAlloc, kErrorStringAlloc});
    };
    text.cleanup = ReleaseIfMade<char>(AllocatorFree);
    SweepFaults(text);

    FaultSweep<Parameter *> copy;
    copy.what = std::string("TableGetFieldParameter ") + field;
    copy.attempt = [&] { return TableGetFieldParameter(table, 1, field); };
    copy.accept = [](Parameter *const &made, const FaultRun &run) {
      return FaultResultAcceptable(WholeOrFailed(made), run, {kErrorParameterCreate});
    };
    copy.cleanup = ReleaseIfMade<Parameter>(ParameterDestroy);
    SweepFaults(copy);
  }
  EXPECT_EQ(std::string(static_cast<char *>(TableGetRow(table, 1)), 16), before);
  TableDestroy(table);
  StructureDestroy(row);
}

// The row structure is read into the session's cache on the way; each run
// ends with the cache as it began.
TEST_F(TableFaultTest, TableCreateForStructure) {
  FaultSweep<Table *> sweep;
  sweep.what = "TableCreateForStructure";
  sweep.prepare = [&] { MarkCache(); };
  sweep.attempt = [&] { return TableCreateForStructure(session_, "RFCTABLE", "RFCTEST"); };
  sweep.accept = [](Table *const &table, const FaultRun &run) {
    FaultResult result = !table                                      ? FaultResult::kFailed
                         : table->typeHandle > kRfcTypeLastScalar ? FaultResult::kWhole
                                                                    : FaultResult::kDegraded;
    return FaultResultAcceptable(result, run, {kErrorTableCreate, kErrorTableNotFound});
  };
  sweep.cleanup = [&](Table *&table) {
    if (table)
      TableDestroy(table);
    RestoreCache();
    Reconnect(); // a reply cut off for lack of memory broke the connection
  };
  SweepFaults(sweep);
}

} // namespace
