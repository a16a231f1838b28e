// Function objects under allocation failures: whichever allocation fails,
// creating a function fails with kErrorFunctionCreate (or gives one without
// some of its lists, which the calls refuse), and adding a parameter or a
// table fails with kErrorFunctionAlloc, releases what it took and leaves the
// function's lists as they were.
#include "function/function.h"

#include "core/linked_list.h"
#include "function/parameter.h"
#include "tests/support/fault_sweep.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(FunctionFaultTest, FunctionCreate) {
  FaultSweep<Function *> sweep;
  sweep.what = "FunctionCreate";
  sweep.attempt = [] { return FunctionCreate("stfc_connection"); };
  // A list that could not be created stays null: the Function is there but
  // incomplete, and the calls refuse it.
  sweep.accept = [](Function *const &function, const FaultRun &run) {
    FaultResult result = !function ? FaultResult::kFailed
                         : function->imports && function->exports && function->tables ? FaultResult::kWhole
                                                                                       : FaultResult::kDegraded;
    return FaultResultAcceptable(result, run, {kErrorFunctionCreate});
  };
  sweep.cleanup = ReleaseIfMade<Function>(FunctionDestroy);
  SweepFaults(sweep);
}

// Each run adds to a new function: the list it adds to holds one more item
// after a success and none after a failure.
TEST(FunctionFaultTest, AddingToAFunction) {
  Function *function = nullptr;
  Parameter *parameter = nullptr; // handed to FunctionAddExport, the function's only once added
  struct Addition {
    const char *what;
    std::function<int()> add;
    std::function<LinkedList *()> list;
  };
  const Addition additions[] = {
      {"FunctionAddNewImport", [&] { return FunctionAddNewImport(function, "I", 4, kRfcTypeChar); },
       [&] { return function->imports; }},
      {"FunctionAddNewTable", [&] { return FunctionAddNewTable(function, "T", 4); }, [&] { return function->tables; }},
      {"FunctionAddExport", [&] { return FunctionAddExport(function, parameter); }, [&] { return function->exports; }},
  };
  for (const Addition &addition : additions) {
    FaultSweep<int> sweep;
    sweep.what = addition.what;
    sweep.prepare = [&] {
      function = FunctionCreate("F");
      parameter = ParameterCreate("OWNED", 4, kRfcTypeInt, nullptr);
    };
    sweep.attempt = addition.add;
    sweep.accept = [&](const int &ok, const FaultRun &run) {
      EXPECT_EQ(LinkedListCount(addition.list()), ok ? 1 : 0);
      return FaultResultAcceptable(WholeOrFailed(ok), run, {kErrorFunctionAlloc});
    };
    sweep.cleanup = [&](int &) {
      if (LinkedListFirst(function->exports) != parameter)
        ParameterDestroy(parameter);
      FunctionDestroy(function);
    };
    SweepFaults(sweep);
  }
}

} // namespace
