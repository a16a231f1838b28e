// A whole run of vortel-table in the process under allocation failures:
// whichever allocation fails, nothing escapes and nothing is left behind;
// exit code 0 only with every row written, as the clean run wrote them. The
// delimited form, and CSV with the field types and the table's definition.
#include "sim/engine/control.h"
#include "tests/support/fault_sweep.h"
#include "tests/support/stream_capture.h"
#include "tools/table_dump.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

struct DumpResult {
  int exitCode;
  std::string rows;
  std::string messages;
};

class TableDumpFault : public ::testing::Test {
protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(SimControlNewSystem("46C", &error)) << error;
  }
  // Fresh settings for each run (the run wipes the connection); a schema
  // file's name makes the run typed CSV that writes it.
  static TableDumpSettings Settings(const std::string &schema) {
    TableDumpSettings settings;
    settings.connection = "CLIENT=800 USER=DEMO PASSWD=welcome";
    settings.table = "SCARR";
    settings.header = true;
    settings.budget = 400; // several blocks of rows
    if (!schema.empty()) { // packed numbers, integers and dates
      settings.table = "SFLIGHT";
      settings.maxRows = 4; // two blocks
      settings.format = kRowFormatCsv;
      settings.delimiter = ",";
      settings.schema = schema;
    }
    return settings;
  }
  // Sweeps every allocation of a run with these settings.
  static void Sweep(const std::string &schema);
  static DumpResult Dump(TableDumpSettings &settings, StreamCapture &out, StreamCapture &err) {
    int code = TableDumpRun(settings, out.file(), err.file());
    FaultInjectionPause pause; // reading the captured streams is the test's own work
    return {code, out.text(), err.text()};
  }
};

void TableDumpFault::Sweep(const std::string &schema) {
  StreamCapture cleanOut, cleanErr;
  TableDumpSettings cleanSettings = Settings(schema);
  const DumpResult clean = Dump(cleanSettings, cleanOut, cleanErr);
  ASSERT_EQ(clean.exitCode, kTableDumpDone) << clean.messages;
  std::optional<StreamCapture> out, err;
  std::optional<TableDumpSettings> settings;
  FaultSweep<DumpResult> sweep;
  sweep.what = "vortel-table run";
  sweep.prepare = [&] {
    out.emplace();
    err.emplace();
    settings.emplace(Settings(schema));
  };
  sweep.attempt = [&] { return Dump(*settings, *out, *err); };
  sweep.accept = [&](const DumpResult &r, const FaultRun &run) {
    if (r.exitCode == kTableDumpDone) {
      EXPECT_EQ(r.messages, "");
      EXPECT_EQ(r.rows.size(), clean.rows.size());
      return r.rows == clean.rows && r.messages.empty();
    }
    EXPECT_FALSE(r.messages.empty());
    return run.injected && (r.exitCode == kTableDumpNothing || r.exitCode == kTableDumpPartial);
  };
  sweep.cleanup = [&](DumpResult &) {
    settings.reset();
    out.reset();
    err.reset();
  };
  SweepFaults(sweep);
}

TEST_F(TableDumpFault, EveryAllocationOfAWholeRun) { Sweep(""); }

TEST_F(TableDumpFault, EveryAllocationOfATypedRunWithItsSchema) {
  const std::string schema =
      (std::filesystem::temp_directory_path() / ("table_dump_fault." + std::to_string(getpid()) + ".sql")).string();
  Sweep(schema);
  std::filesystem::remove(schema);
}

} // namespace
