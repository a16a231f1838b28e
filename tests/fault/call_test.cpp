// Calls under allocation failures: whichever allocation fails, a call, a
// send or a receive fails with kErrorFunctionAlloc and releases what it took,
// and the next one goes through.
#include "function/call.h"

#include "tests/support/fault_sweep.h"
#include "tests/support/logged_on_session.h"

#include <gtest/gtest.h>

namespace {

class CallFaultTest : public LoggedOnTest {
protected:
  void SetUp() override {
    LoggedOnTest::SetUp();
    function_ = FunctionCreate("STFC_CONNECTION");
    FunctionAddNewImport(function_, "REQUTEXT", 255, kRfcTypeChar);
    FunctionAddNewExport(function_, "ECHOTEXT", 255, kRfcTypeChar);
    ParameterSetText(FunctionFindImport(function_, "REQUTEXT"), "echo");
  }
  void TearDown() override {
    FunctionDestroy(function_);
    LoggedOnTest::TearDown();
  }
  // The judgement of a call's result (0 for success); a whole one also
  // passes check.
  static bool Accept(int result, const FaultRun &run) {
    return FaultResultAcceptable(WholeOrFailed(result == 0), run, {kErrorFunctionAlloc});
  }
  Function *function_ = nullptr;
};

TEST_F(CallFaultTest, Call) {
  FaultSweep<int> sweep;
  sweep.what = "FunctionCall";
  sweep.attempt = [&] { return FunctionCall(session_, function_); };
  sweep.accept = [&](const int &result, const FaultRun &run) {
    if (result == 0) {
      EXPECT_EQ(Text(ParameterGetText(FunctionFindExport(function_, "ECHOTEXT"))), "echo");
    }
    return Accept(result, run);
  };
  SweepFaults(sweep);
}

// A sent call is received before the next run.
TEST_F(CallFaultTest, Send) {
  FaultSweep<int> sweep;
  sweep.what = "FunctionSend";
  sweep.attempt = [&] { return FunctionSend(session_, function_); };
  sweep.accept = Accept;
  sweep.cleanup = [&](int &result) {
    if (result == 0) {
      EXPECT_EQ(FunctionReceive(session_, function_), 0);
    }
  };
  SweepFaults(sweep);
}

// Each run receives a call sent before it; a received one is sent again for
// the next run.
TEST_F(CallFaultTest, Receive) {
  FunctionSend(session_, function_);
  FaultSweep<int> sweep;
  sweep.what = "FunctionReceive";
  sweep.attempt = [&] { return FunctionReceive(session_, function_); };
  sweep.accept = Accept;
  sweep.cleanup = [&](int &result) {
    if (result == 0)
      FunctionSend(session_, function_);
  };
  SweepFaults(sweep);
  FunctionReceive(session_, function_);
}

} // namespace
