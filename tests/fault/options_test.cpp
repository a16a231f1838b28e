// Allocation failures in the option scan: whichever allocation fails, the
// command ends with "No memory.\n" and exit code 1 (never a run with part of
// the command line dropped), and nothing is leaked.
#include "driver/options.h"

#include "core/allocator.h"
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

struct Attempt {
  OptionsOutcome outcome;
  std::string out, err;
};

// Scans the full command line with the fault seam armed by arm(n).
Attempt scanFull(Settings &settings, void (*arm)(long), long n) {
  std::vector<std::string> words = fullCommandLine();
  std::vector<char *> argv;
  for (std::string &word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  StreamCapture out, err;
  arm(n);
  OptionsOutcome outcome = OptionsScan(static_cast<int>(words.size()), argv.data(), &settings, out.file(), err.file());
  AllocatorFailAt(0);
  return {outcome, out.text(), err.text()};
}

TEST(OptionsFault, EveryFailedAllocationEndsTheCommand) {
  long start = AllocatorLiveBlocks();
  long n = 1;
  for (;; ++n) {
    SCOPED_TRACE("failing allocation " + std::to_string(n));
    Settings settings;
    Attempt attempt = scanFull(settings, AllocatorFailAt, n);
    OptionsDestroy(&settings);
    EXPECT_EQ(AllocatorLiveBlocks(), start);
    EXPECT_EQ(attempt.out, "");
    if (attempt.outcome == kOptionsRun) {
      EXPECT_EQ(attempt.err, "");
      break; // the scan needed fewer than n allocations
    }
    EXPECT_EQ(attempt.outcome, kOptionsExit);
    EXPECT_EQ(attempt.err, "No memory.\n");
    ASSERT_LT(n, 1000) << "the scan never succeeded";
  }
  // Two -c copies, -F, two -I of three blocks each, -O of four, -T of five
  // (the replaced w= piece is copied once): 18 allocations, all swept.
  EXPECT_EQ(n, 19);
}

TEST(OptionsFault, SucceedingScanHoldsEverything) {
  Settings settings;
  Attempt attempt = scanFull(settings, AllocatorFailAt, 0);
  ASSERT_EQ(attempt.outcome, kOptionsRun);
  EXPECT_STREQ(settings.connectionString, "CLIENT=000");
  EXPECT_STREQ(settings.functionName, "STFC_STRUCTURE");
  EXPECT_EQ(settings.delimiter, ';');
  ASSERT_NE(settings.importRequests, nullptr);
  EXPECT_STREQ(settings.importRequests->name, "S.F");
  EXPECT_STREQ(settings.tableRequests->dataFile, "f");
  OptionsDestroy(&settings);
}

TEST(OptionsFault, PersistentFailureLeavesNothingBehind) {
  long start = AllocatorLiveBlocks();
  for (long from : {1L, 2L, 5L, 12L}) {
    SCOPED_TRACE(from);
    Settings settings;
    Attempt attempt = scanFull(settings, AllocatorFailFrom, from);
    EXPECT_EQ(attempt.outcome, kOptionsExit);
    EXPECT_EQ(attempt.err, "No memory.\n");
    OptionsDestroy(&settings);
    EXPECT_EQ(AllocatorLiveBlocks(), start);
  }
}

} // namespace
