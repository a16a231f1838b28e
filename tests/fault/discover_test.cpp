// Interface discovery under allocation failures: whichever allocation fails,
// FunctionDiscover fails with a Function code and releases what it took, or
// builds the function; the structures it read stay in the session's cache,
// which each run gives back.
#include "function/discover.h"

#include "tests/support/fault_sweep.h"
#include "tests/support/logged_on_session.h"

#include <gtest/gtest.h>

#include <set>

namespace {

class DiscoverFaultTest : public LoggedOnTest {
protected:
  // A sweep over FunctionDiscover(name) whose made functions are judged by
  // result.
  FaultSweep<Function *> Discovery(const char *name, std::function<FaultResult(Function *)> result,
                                   ErrorCode cleanCode) {
    FaultSweep<Function *> sweep;
    sweep.what = std::string("FunctionDiscover ") + name;
    sweep.prepare = [this] { MarkCache(); };
    sweep.attempt = [this, name] { return FunctionDiscover(session_, name); };
    sweep.accept = [result, cleanCode](Function *const &function, const FaultRun &run) {
      return FaultResultAcceptable(function ? result(function) : FaultResult::kFailed, run, kCodes, cleanCode);
    };
    sweep.cleanup = [this](Function *&function) {
      if (function)
        FunctionDestroy(function);
      RestoreCache();
      Reconnect();
    };
    return sweep;
  }
  static inline const std::set<ErrorCode> kCodes = {kErrorFunctionCreate, kErrorFunctionAlloc,
                                                    kErrorFunctionArgument, kErrorFunctionRemote,
                                                    kErrorFunctionNotConnected};
};

TEST_F(DiscoverFaultTest, ScalarParameters) {
  SweepFaults(Discovery("STFC_CONNECTION", [](Function *function) {
    EXPECT_EQ(LinkedListCount(function->imports), 1);
    EXPECT_EQ(LinkedListCount(function->exports), 2);
    EXPECT_EQ(LinkedListCount(function->tables), 0);
    return FaultResult::kWhole;
  }, 0));
}

// Structured rows: when the cache cannot read RFCTEST for lack of memory
// (its own, or the RFC library's in the connection check before the read),
// discovery fails: the structure exists in R/3, and a scalar in its place
// would send and receive wrong bytes. A clean run records only the unknown
// letter of the structured rows.
TEST_F(DiscoverFaultTest, StructuredParameters) {
  SweepFaults(Discovery("STFC_STRUCTURE", [](Function *function) {
    Parameter *import = FunctionFindImport(function, "IMPORTSTRUCT");
    Parameter *echo = FunctionFindExport(function, "ECHOSTRUCT");
    EXPECT_TRUE(import && echo && FunctionFindExport(function, "RESPTEXT"));
    bool whole = import && import->type > kRfcTypeLastScalar && echo && echo->type > kRfcTypeLastScalar &&
                 LinkedListCount(function->tables) == 1;
    EXPECT_TRUE(whole) << "a structure made a scalar";
    return FaultResult::kWhole;
  }, kErrorUtilNotFound));
}

} // namespace
