// The dictionary cache under allocation failures: whichever allocation
// fails, setting it up, reading a structure into it or adding one fails with
// the cache's code (or gives a structure without a type handle, which its
// contract allows), releases everything it took and leaves the cache as it
// was.
#include "dictionary/dictionary_cache.h"

#include "tests/support/fault_sweep.h"
#include "tests/support/logged_on_session.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using DictionaryCacheFaultTest = LoggedOnTest;

bool Installed(const Structure *structure) { return structure && structure->typeHandle > kRfcTypeLastScalar; }

// Each run starts without cache and ends with the session's own again.
TEST_F(DictionaryCacheFaultTest, Init) {
  FaultSweep<int> sweep;
  sweep.what = "DictionaryCacheInit";
  sweep.prepare = [&] { DictionaryCacheDestroy(session_, StructureDestroy); };
  sweep.attempt = [&] { return DictionaryCacheInit(session_); };
  sweep.accept = [&](const int &ok, const FaultRun &run) {
    FaultResult result = FaultResult::kFailed;
    if (ok)
      result = Installed(DictionaryCacheFind(session_, "RFC_FUNINT")) &&
                       Installed(DictionaryCacheFind(session_, "RFC_FIELDS"))
                   ? FaultResult::kWhole
                   : FaultResult::kDegraded;
    // The connection check may run out of memory and find no connection.
    return FaultResultAcceptable(result, run, {kErrorDictionaryCacheArgument, kErrorDictionaryCacheNotConnected});
  };
  sweep.cleanup = [&](int &) {
    Reconnect();
    DictionaryCacheInit(session_);
  };
  SweepFaults(sweep);
}

// A failed read leaves the cache as it was.
TEST_F(DictionaryCacheFaultTest, Get) {
  const std::set<ErrorCode> codes = {kErrorDictionaryCacheArgument, kErrorDictionaryCacheRemote,
                                     kErrorDictionaryCacheNotConnected};
  FaultSweep<Structure *> sweep;
  sweep.what = "DictionaryCacheGet";
  sweep.prepare = [&] { MarkCache(); };
  sweep.attempt = [&] { return DictionaryCacheGet(session_, "RFCTEST"); };
  sweep.accept = [&](Structure *const &structure, const FaultRun &run) {
    if (!structure) {
      EXPECT_EQ(LinkedListCount(session_->dictionaryCache), 2);
      return FaultResultAcceptable(FaultResult::kFailed, run, codes);
    }
    FaultResult result = StructureElementCount(structure) == 12 && Installed(structure) ? FaultResult::kWhole
                                                                                        : FaultResult::kDegraded;
    return FaultResultAcceptable(result, run, codes);
  };
  sweep.cleanup = [&](Structure *&) {
    RestoreCache();
    Reconnect();
  };
  SweepFaults(sweep);
}

// A structure made by the caller: a failed addition leaves it the caller's
// and the cache as it was.
TEST_F(DictionaryCacheFaultTest, Add) {
  Structure *local = nullptr;
  int count = 0;
  FaultSweep<int> sweep;
  sweep.what = "DictionaryCacheAdd";
  sweep.prepare = [&] {
    local = StructureCreate("ZLOCAL", 4, 0);
    StructureAddNewElement(local, "I", 4, 0, kRfcTypeInt, 0);
    count = LinkedListCount(session_->dictionaryCache);
  };
  sweep.attempt = [&] { return DictionaryCacheAdd(session_, local, 0); };
  sweep.accept = [&](const int &ok, const FaultRun &run) {
    EXPECT_EQ(LinkedListCount(session_->dictionaryCache), ok ? count + 1 : count);
    FaultResult result = !ok ? FaultResult::kFailed : Installed(local) ? FaultResult::kWhole : FaultResult::kDegraded;
    return FaultResultAcceptable(result, run, {kErrorDictionaryCacheArgument});
  };
  // Taken out again so that every run ends with the cache as it began.
  sweep.cleanup = [&](int &ok) {
    if (ok) {
      EXPECT_EQ(LinkedListRemoveFirst(session_->dictionaryCache), local);
    }
    StructureDestroy(local);
  };
  SweepFaults(sweep);
}

} // namespace
