// Calls under allocation failures: whichever allocation fails, a call, a
// send or a receive fails and releases what it took: with kErrorFunctionAlloc
// when its own lists cannot be had, kErrorFunctionNotConnected when the
// connection check ran out of memory, and no code of its own when the RFC
// library or the simulated R/3 system did (the session's message says so). A connection
// broken off inside a reply is logged on again before the next run.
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
  // The judgement of a call's result (0 for success).
  bool Accept(int result, const FaultRun &run) const {
    if (result != 0 && run.injected && run.code == 0) {
      EXPECT_TRUE(NoMemoryEitherSide()) << session_->message;
      return NoMemoryEitherSide();
    }
    return FaultResultAcceptable(WholeOrFailed(result == 0), run, {kErrorFunctionAlloc, kErrorFunctionNotConnected});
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
  sweep.cleanup = [&](int &) { Reconnect(); };
  SweepFaults(sweep);
}

// A sent call is received before the next run.
TEST_F(CallFaultTest, Send) {
  FaultSweep<int> sweep;
  sweep.what = "FunctionSend";
  sweep.attempt = [&] { return FunctionSend(session_, function_); };
  sweep.accept = [&](const int &result, const FaultRun &run) { return Accept(result, run); };
  sweep.cleanup = [&](int &result) {
    // The answer may tell that R/3 ran out of memory while it served the call.
    if (result == 0 && FunctionReceive(session_, function_) != 0) {
      EXPECT_TRUE(NoMemoryEitherSide()) << session_->message;
    }
    Reconnect();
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
  sweep.accept = [&](const int &result, const FaultRun &run) { return Accept(result, run); };
  sweep.cleanup = [&](int &result) {
    // A call still waiting for its answer fails the connection check too:
    // then a new logon, and a new call to receive.
    if (result == 0 || !SessionIsConnected(session_)) {
      Reconnect();
      FunctionSend(session_, function_);
    }
  };
  SweepFaults(sweep);
  FunctionReceive(session_, function_);
}

} // namespace
