// A whole run of vortel-table in the process under allocation failures:
// whichever allocation fails, nothing escapes and nothing is left behind;
// exit code 0 only with every row written, as the clean run wrote them: the
// delimited form, and CSV with the field types and the table's definition.
// And the connection to a served system cut before each request in turn:
// the run says which partner was lost; a signal that ends the command while
// it waits for rows leaves the older output file and no temporary.
#include "sim/engine/control.h"
#include "tests/support/fault_sweep.h"
#include "tests/support/message_proxy.h"
#include "tests/support/server_process.h"
#include "tests/support/stream_capture.h"
#include "tests/support/vortel_process.h"
#include "tools/table_dump.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <future>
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

// Cut before the logon, a check, the discovery or any block of rows, the
// run stops (nothing extracted, or only whole rows) and its message names
// the partner; from the logoff on the rows are all written.
TEST_F(TableDumpFault, EveryRequestCutSaysWhichPartnerWasLost) {
  TempDir dir;
  ServerProcess server;
  std::string why;
  ASSERT_TRUE(server.Start(BuildPath("bin/vortel-sim"), "", dir.path().string(), &why)) << why;
  constexpr int kMostRequests = 80;
  int harmless = MessageProxyCutEach(server.Port(), kMostRequests, [](const MessageProxy &proxy) {
    StreamCapture out, err;
    TableDumpSettings settings = Settings("");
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

// The number of requests of a whole run of vortel-table with words, the
// logoff's included.
int RequestsOfARun(const ServerProcess &server, const std::vector<std::string> &words) {
  int requests = 0;
  {
    MessageProxy counting(
        server.Port(),
        [&requests](int number, const std::string &) {
          requests = number;
          return MessageProxy::Cut::kNone;
        });
    std::vector<std::string> argv{CommandPath("vortel-table"), "-c", kLogon + " " + counting.Entries()};
    argv.insert(argv.end(), words.begin(), words.end());
    EXPECT_EQ(RunProcess(argv).exitCode, 0);
  }
  return requests;
}

// vortel-table ended by a signal while it waits for its last block of rows,
// its output file's temporary written in part: the temporary goes, the
// older file stays, and the command ends by that signal. A shell starts the
// command in the background and signals it once the proxy holds the
// request (SIGINT is left to the unit test: a shell's background command
// ignores it).
TEST_F(TableDumpFault, ASignalWhileRowsArriveLeavesNoTemporary) {
  TempDir dir;
  ServerProcess server;
  std::string why;
  ASSERT_TRUE(server.Start(BuildPath("bin/vortel-sim"), "", dir.path().string(), &why)) << why;
  const std::vector<std::string> words{"-t", "SCARR", "--budget", "400", "-o", "out.txt"};
  const int lastBlock = RequestsOfARun(server, words) - 1;
  ASSERT_GT(lastBlock, 5);
  for (int signal : {SIGTERM, SIGHUP, SIGPIPE}) {
    SCOPED_TRACE(strsignal(signal));
    TempDir work;
    WriteBytes(work.file("out.txt"), "old\n");
    std::promise<void> ended;
    std::shared_future<void> runEnded = ended.get_future().share();
    const std::string held = work.file("held");
    MessageProxy proxy(
        server.Port(),
        [lastBlock](int number, const std::string &) {
          return number == lastBlock ? MessageProxy::Cut::kBeforeRequest : MessageProxy::Cut::kNone;
        },
        [&held, runEnded] {
          WriteBytes(held, "");
          runEnded.wait_for(std::chrono::seconds(20));
        });
    std::string script = "\"$0\" \"$@\" & i=0; while [ ! -e held ] && [ $i -lt 400 ]; do sleep 0.05; "
                         "i=$((i+1)); done; kill -" +
                         std::to_string(signal) + " $!; wait $!; echo $?";
    std::vector<std::string> argv{"/bin/sh", "-c", script, CommandPath("vortel-table"), "-c",
                                  kLogon + " " + proxy.Entries()};
    argv.insert(argv.end(), words.begin(), words.end());
    ProcessResult r = RunProcess(argv, std::nullopt, work.path().string());
    ended.set_value();
    EXPECT_EQ(r.stdoutText, std::to_string(128 + signal) + "\n") << r.stderrText;
    EXPECT_EQ(ReadFiles(work.path()), (FileMap{{"held", ""}, {"out.txt", "old\n"}}));
  }
}

} // namespace
