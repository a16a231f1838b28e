// Allocation failures over a whole invocation of vortel, in the process:
// whichever allocation fails, the run releases everything, and its exit
// code tells the truth about the call: 1 only when the function module was
// not called, 0 only when every output was written whole. And the
// connection to a served system cut at each request of a run: the run ends
// with 1 and a message naming the partner.
#include "core/allocator.h"
#include "sim/engine/control.h"
#include "tests/support/fault_sweep.h"
#include "tests/support/in_process_run.h"
#include "tests/support/message_proxy.h"
#include "tests/support/server_process.h"
#include "tests/support/vortel_process.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

const std::string kLogon = "CLIENT=800 USER=DEMO PASSWD=welcome";

class RunFault : public ::testing::Test {
protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(SimControlNewSystem("46C", &error)) << error;
  }
};

TEST_F(RunFault, NoSessionRecordSaysNoMemory) {
  long live = AllocatorLiveBlocks();
  DriverRunResult r = DriverRun({"-c", kLogon, "-F", "STFC_CONNECTION"}, "", 1);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.stderrText, "No memory.\n");
  EXPECT_EQ(r.stdoutText, "");
  EXPECT_EQ(AllocatorLiveBlocks(), live);
}

struct RunCase {
  const char *title;
  std::vector<std::string> words;
  std::string input;
  // Field texts are optional: a preparation or look-up that runs out of
  // memory leaves the labels empty and the run goes on, so with LANG the
  // description lines are compared without their labels.
  bool labelsMayBeLost;
  // The system's release. From release 4 on R/3's RFC_FUNINT is longer than
  // the built-in layout (OPTIONAL follows its fields), so a run whose
  // built-in layouts could not be installed at logon reads R/3's own and
  // writes one column more; on release 3 both are the same.
  const char *release;
  // Whether operator new fails too. A run with field texts takes more than
  // kFaultSweepLimit allocations once operator new counts, too many to run
  // each position of in a test; its steps' operator new failures are swept
  // one operation at a time (discovery, dictionary cache, tables, calls).
  bool failOperatorNew;
};

// text with every structure description line cut after its sixth comma.
std::string WithoutLabels(const std::string &text) {
  std::string result;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(start, end - start);
    size_t comma = std::string::npos;
    int commas = 0;
    for (size_t i = 0; i < line.size() && commas < 6; ++i)
      if (line[i] == ',') {
        comma = i;
        ++commas;
      }
    result += commas == 6 ? line.substr(0, comma + 1) + "\n" : line;
    start = end;
  }
  return result;
}

// Whether text is line written once or more.
bool LinesAllAre(const std::string &text, const std::string &line) {
  if (text.empty() || text.size() % line.size() != 0)
    return false;
  for (size_t at = 0; at < text.size(); at += line.size())
    if (text.compare(at, line.size(), line) != 0)
      return false;
  return true;
}

const RunCase kCases[] = {
    {"scalars and a table of a built-in layout",
     {"-c", kLogon, "-F", "RFC_GET_FUNCTION_INTERFACE", "-I", "FUNCNAME=STFC_CONNECTION", "-T",
      "PARAMS,s=-,w=-", "-D", ";"},
     "", false, "31I", true},
    {"structured import, input table, structured and scalar exports",
     {"-c", kLogon + " LANG=E", "-F", "Z_VORTEL_ALL_TYPES", "-I", "IMPORTSTRUCT.RFCCHAR4=IMPO", "-T",
      "RFCTABLE,r=-,s=-,w=-", "-O", "ECHOSTRUCT,w=-", "-O", "RESPTEXT,s=-,w=-", "-D", ";"},
     "RFCCHAR4 RFCDATA1\nAB\nfirst\nCD\nsecond\n", true, "46C", false},
    {"imports and a table from -j, the result as -J",
     {"-c", kLogon, "-F", "Z_VORTEL_ALL_TYPES", "-j", "-", "-J", "-"},
     "{\"IMPORTSTRUCT\": {\"RFCINT4\": 5, \"RFCDATE\": \"2025-01-15\"}, \"RFCTABLE\": [{\"RFCCHAR4\": \"AB\"}]}",
     false, "46C", true},
};

TEST_F(RunFault, EveryAllocationOfAWholeRun) {
  for (const RunCase &c : kCases) {
    const std::string function = c.words[3];
    std::string error;
    ASSERT_TRUE(SimControlNewSystem(c.release, &error)) << error;
    SimControlResetCounts();
    const DriverRunResult clean = DriverRun(c.words, c.input);
    // The module named by -F is called once; RFC_GET_FUNCTION_INTERFACE is
    // also called by the discovery before.
    const long calls = SimControlCallCount(function);
    SimControlResetCounts();
    ASSERT_EQ(clean.exitCode, 0) << clean.stderrText;
    std::optional<InProcessRun> run;
    FaultSweep<DriverRunResult> sweep;
    sweep.what = c.title;
    sweep.failOperatorNew = c.failOperatorNew;
    sweep.prepare = [&] { run.emplace(c.words, c.input); };
    sweep.attempt = [&] { return run->Run(); };
    sweep.accept = [&](const DriverRunResult &r, const FaultRun &fault) {
      // 1 only when the function module was not called (or its call failed
      // before it was sent), or when the call itself failed for lack of
      // memory on either side (the answer could not be read, or the system
      // had none to run the module); 0 and 2 only after the call.
      if (r.exitCode == 1) {
        bool callRanOutOfMemory =
            r.stderrText.rfind("RFC_ERROR_MEMORY", 0) == 0 || r.stderrText.rfind("SYSTEM_NO_ROLL", 0) == 0;
        if (!callRanOutOfMemory) {
          EXPECT_LT(SimControlCallCount(function), calls) << r.stderrText;
        }
      } else {
        EXPECT_EQ(SimControlCallCount(function), calls) << r.stderrText;
      }
      // A run that ends with 0 wrote exactly what the clean run wrote.
      if (r.exitCode == 0) {
        EXPECT_EQ(r.stderrText, "");
        if (c.labelsMayBeLost)
          EXPECT_EQ(WithoutLabels(r.stdoutText), WithoutLabels(clean.stdoutText));
        else
          EXPECT_EQ(r.stdoutText, clean.stdoutText);
      }
      // Each output that cannot be written says so and the run goes on: a
      // failure once spoils one output, failures from then on each one after.
      if (r.exitCode == 2) {
        const std::string line = "ERROR: Cannot write file -.\n";
        if (fault.mode == FaultMode::kOnce)
          EXPECT_EQ(r.stderrText, line);
        else
          EXPECT_TRUE(LinesAllAre(r.stderrText, line)) << r.stderrText;
      }
      return r.exitCode == 0 || (fault.injected && (r.exitCode == 1 || r.exitCode == 2));
    };
    // The simulated system counts the calls of a run in blocks of its own,
    // taken during the run: they go once accept has read them.
    sweep.cleanup = [&](DriverRunResult &) {
      run.reset();
      SimControlResetCounts();
    };
    FaultSweepSummary summary = SweepFaults(sweep);
    EXPECT_GT(summary.once.positions, 50);
  }
}

// The connection cut before each request in turn, the logon first, the
// connection checks and the discovery's reads after it, the call last: each
// run up to the call ends with 1 and the partner's host and port in its
// message (a cut at a connection check once ended with an empty one). From
// the logoff on, the call has run and the cut changes nothing.
TEST(RunLostConnection, EveryRequestCutSaysWhichPartnerWasLost) {
  TempDir dir;
  ServerProcess server;
  std::string why;
  ASSERT_TRUE(server.Start(BuildPath("bin/vortel-sim"), "", dir.path().string(), &why)) << why;
  constexpr int kMostRequests = 60;
  int harmless = MessageProxyCutEach(server.Port(), kMostRequests, [](const MessageProxy &proxy) {
    DriverRunResult r = DriverRun({"-c", kLogon + " " + proxy.Entries(), "-F", "STFC_CONNECTION", "-I",
                                   "REQUTEXT=hi", "-D", ";", "-O", "ECHOTEXT,w=-"});
    if (r.exitCode == 0) {
      EXPECT_EQ(r.stdoutText, "hi\n");
      return true;
    }
    EXPECT_EQ(r.exitCode, 1) << r.stderrText;
    EXPECT_NE(r.stderrText.find(proxy.Where()), std::string::npos) << r.stderrText;
    return false;
  });
  EXPECT_GT(harmless, 5) << "the run makes the logon, its checks, the discovery and the call";
  EXPECT_LE(harmless, kMostRequests) << "no run got through";
}

} // namespace
