// Allocation failures over a whole invocation of vortel, in the process:
// whichever allocation fails, the run releases everything, and its exit
// code tells the truth about the call: 1 only when the function module was
// not called, 0 only when every output was written whole.
#include "core/allocator.h"
#include "sim/sim_control.h"
#include "tests/support/in_process_run.h"

#include <gtest/gtest.h>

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

// The number of allocations that run() makes: with a failure armed far
// ahead, the allocations left before it are counted afterwards.
template <typename Run> long AllocationsOf(Run run) {
  constexpr long kFar = 1000000;
  AllocatorFailAt(kFar);
  run();
  long left = 0;
  while (void *block = AllocatorAlloc(1)) {
    AllocatorFree(block);
    ++left;
  }
  AllocatorFailAt(0);
  return kFar - 1 - left;
}

TEST_F(RunFault, NoSessionRecordSaysNoMemory) {
  long live = AllocatorLiveBlocks();
  DriverRunResult r = DriverRun({"-c", kLogon, "-F", "STFC_CONNECTION"}, "", 1);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.stderrText, "No memory.\n");
  EXPECT_EQ(r.stdoutText, "");
  EXPECT_EQ(AllocatorLiveBlocks(), live);
}

struct Sweep {
  const char *title;
  std::vector<std::string> words;
  std::string input;
  // Field texts are optional: a preparation or look-up that runs out of
  // memory leaves the labels empty and the run goes on, so with LANG the
  // description lines are compared without their labels.
  bool labelsMayBeLost;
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

const Sweep kSweeps[] = {
    {"scalars and a table of a built-in layout",
     {"-c", kLogon, "-F", "RFC_GET_FUNCTION_INTERFACE", "-I", "FUNCNAME=STFC_CONNECTION", "-T",
      "PARAMS,s=-,w=-", "-D", ";"},
     "", false},
    {"structured import, input table, structured and scalar exports",
     {"-c", kLogon + " LANG=E", "-F", "STFC_STRUCTURE", "-I", "IMPORTSTRUCT.RFCCHAR4=IMPO", "-T",
      "RFCTABLE,r=-,s=-,w=-", "-O", "ECHOSTRUCT,w=-", "-O", "RESPTEXT,s=-,w=-", "-D", ";"},
     "RFCCHAR4 RFCDATA1\nAB\nfirst\nCD\nsecond\n", true},
};

TEST_F(RunFault, EveryAllocationOfAWholeRun) {
  for (const Sweep &sweep : kSweeps) {
    SCOPED_TRACE(sweep.title);
    const std::string function = sweep.words[3];
    DriverRunResult clean;
    SimControlResetCounts();
    long allocations = AllocationsOf([&] { clean = DriverRun(sweep.words, sweep.input); });
    // The module named by -F is called once; RFC_GET_FUNCTION_INTERFACE is
    // also called by the discovery before.
    const long calls = SimControlCallCount(function);
    ASSERT_EQ(clean.exitCode, 0) << clean.stderrText;
    ASSERT_GT(allocations, 50);
    for (long n = 1; n <= allocations; ++n) {
      SCOPED_TRACE("allocation " + std::to_string(n));
      SimControlResetCounts();
      long live = AllocatorLiveBlocks();
      DriverRunResult r = DriverRun(sweep.words, sweep.input, n);
      EXPECT_EQ(AllocatorLiveBlocks(), live);
      ASSERT_TRUE(r.exitCode == 0 || r.exitCode == 1 || r.exitCode == 2) << r.exitCode;
      // 1 only when the function module was not called (or its call failed
      // before it was sent), 0 and 2 only after the call.
      if (r.exitCode == 1) {
        EXPECT_LT(SimControlCallCount(function), calls) << r.stderrText;
      } else {
        EXPECT_EQ(SimControlCallCount(function), calls) << r.stderrText;
      }
      // A run that ends with 0 wrote exactly what the clean run wrote.
      if (r.exitCode == 0) {
        EXPECT_EQ(r.stderrText, "");
        if (sweep.labelsMayBeLost)
          EXPECT_EQ(WithoutLabels(r.stdoutText), WithoutLabels(clean.stdoutText));
        else
          EXPECT_EQ(r.stdoutText, clean.stdoutText);
      }
      if (r.exitCode == 2) {
        EXPECT_EQ(r.stderrText, "ERROR: Cannot write file -.\n");
      }
      if (::testing::Test::HasFailure())
        return;
    }
  }
}

} // namespace
