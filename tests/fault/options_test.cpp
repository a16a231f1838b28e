// Allocation failures in the option scan: whichever allocation fails, the
// command ends with "No memory.\n" and exit code 1 (never a run with part of
// the command line dropped), and nothing is leaked, whether the failure
// happens once or every allocation from then on fails.
#include "driver/options.h"

#include "tests/support/fault_sweep.h"
#include "tests/support/stream_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Touches every kind of copy the scan makes: connection string, function
// name, -I name and value, -O/-T names and each file name, a replaced file
// piece and a replaced -c.
std::vector<std::string> fullCommandLine() {
  return {"vortel", "-c",    "A=1",        "-cCLIENT=000", "-F", "STFC_STRUCTURE", "-I",  "P=1",
          "-IS.F=2", "-O",   "E,s=a,w=b",  "-T",           "T,r=c,s=d,w=e,w=f",  "-D", ";"};
}

// One scan of the full command line: what it filled in, its outcome and
// what it wrote.
struct Scan {
  Settings settings;
  OptionsOutcome outcome;
  std::string out, err;
};

Scan scanFull() {
  std::vector<std::string> words;
  std::vector<char *> argv;
  {
    FaultInjectionPause pause; // the command line is the test's, made before the scan
    words = fullCommandLine();
    for (std::string &word : words)
      argv.push_back(word.data());
    argv.push_back(nullptr);
  }
  StreamCapture out, err;
  Scan scan;
  scan.outcome = OptionsScan(static_cast<int>(words.size()), argv.data(), &scan.settings, out.file(), err.file());
  FaultInjectionPause pause; // and so is reading what the scan wrote
  scan.out = out.text();
  scan.err = err.text();
  return scan;
}

TEST(OptionsFault, EveryFailedAllocationEndsTheCommand) {
  FaultSweep<Scan> sweep;
  sweep.what = "option scan";
  sweep.attempt = scanFull;
  sweep.accept = [](const Scan &scan, const FaultRun &run) {
    EXPECT_EQ(scan.err, run.injected ? "No memory.\n" : "");
    return scan.out.empty() && scan.outcome == (run.injected ? kOptionsExit : kOptionsRun);
  };
  sweep.cleanup = [](Scan &scan) { OptionsDestroy(&scan.settings); };
  FaultSweepSummary summary = SweepFaults(sweep);
  // Two -c copies, -F, two -I of three blocks each, -O of four, -T of five
  // (the replaced w= piece is copied once): 18 allocations, all swept.
  EXPECT_EQ(summary.once.positions, 19);
  EXPECT_EQ(summary.persistent.positions, 19);
}

TEST(OptionsFault, SucceedingScanHoldsEverything) {
  Scan scan = scanFull();
  ASSERT_EQ(scan.outcome, kOptionsRun);
  EXPECT_STREQ(scan.settings.connectionString, "CLIENT=000");
  EXPECT_STREQ(scan.settings.functionName, "STFC_STRUCTURE");
  EXPECT_EQ(scan.settings.delimiter, ';');
  ASSERT_NE(scan.settings.importRequests, nullptr);
  EXPECT_STREQ(scan.settings.importRequests->name, "S.F");
  EXPECT_STREQ(scan.settings.tableRequests->dataFile, "f");
  OptionsDestroy(&scan.settings);
}

} // namespace
