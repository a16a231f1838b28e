// A whole run of vortel-table in the process under allocation failures:
// whichever allocation fails, nothing escapes and nothing is left behind;
// exit code 0 only with every row written, as the clean run wrote them.
// And the connection to a served system cut before each request in turn:
// the run says which partner was lost.
#include "sim/engine/control.h"
#include "tests/support/fault_sweep.h"
#include "tests/support/message_proxy.h"
#include "tests/support/server_process.h"
#include "tests/support/stream_capture.h"
#include "tests/support/vortel_process.h"
#include "tools/table_dump.h"

#include <gtest/gtest.h>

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
  // Fresh settings for each run (the run wipes the connection).
  static TableDumpSettings Settings() {
    TableDumpSettings settings;
    settings.connection = "CLIENT=800 USER=DEMO PASSWD=welcome";
    settings.table = "SCARR";
    settings.header = true;
    settings.budget = 400; // several blocks of rows
    return settings;
  }
  static DumpResult Dump(TableDumpSettings &settings, StreamCapture &out, StreamCapture &err) {
    int code = TableDumpRun(settings, out.file(), err.file());
    FaultInjectionPause pause; // reading the captured streams is the test's own work
    return {code, out.text(), err.text()};
  }
};

TEST_F(TableDumpFault, EveryAllocationOfAWholeRun) {
  StreamCapture cleanOut, cleanErr;
  TableDumpSettings cleanSettings = Settings();
  const DumpResult clean = Dump(cleanSettings, cleanOut, cleanErr);
  ASSERT_EQ(clean.exitCode, kTableDumpDone) << clean.messages;
  std::optional<StreamCapture> out, err;
  std::optional<TableDumpSettings> settings;
  FaultSweep<DumpResult> sweep;
  sweep.what = "vortel-table run";
  sweep.prepare = [&] {
    out.emplace();
    err.emplace();
    settings.emplace(Settings());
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

// Cut before the logon, a check, the discovery or any block of rows, the
// run stops (nothing extracted, or only whole rows) and its message names
// the partner; from the logoff on the rows are all written.
TEST_F(TableDumpFault, EveryRequestCutSaysWhichPartnerWasLost) {
  TempDir dir;
  ServerProcess server;
  std::string why;
  ASSERT_TRUE(server.Start(BuildPath("tools/vortel-sim"), "", dir.path().string(), &why)) << why;
  constexpr int kMostRequests = 80;
  int harmless = MessageProxyCutEach(server.Port(), kMostRequests, [](const MessageProxy &proxy) {
    StreamCapture out, err;
    TableDumpSettings settings = Settings();
    settings.connection += " " + proxy.Entries();
    DumpResult r = Dump(settings, out, err);
    if (r.exitCode == kTableDumpDone)
      return true;
    EXPECT_TRUE(r.exitCode == kTableDumpNothing || r.exitCode == kTableDumpPartial) << r.exitCode;
    EXPECT_NE(r.messages.find(proxy.Where()), std::string::npos) << r.messages;
    return false;
  });
  EXPECT_GT(harmless, 5) << "the run makes the logon, its checks and several blocks";
  EXPECT_LE(harmless, kMostRequests) << "no run got through";
}

} // namespace
