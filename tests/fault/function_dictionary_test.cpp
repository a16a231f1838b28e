// Allocation failures over tables, function objects, calls, the dictionary
// cache and interface discovery: whichever allocation fails, the operation
// fails with its module's code (or, where a degraded result is part of its
// contract, succeeds with one), releases everything it took, and leaves what
// it was given as it was. Each sweep fails the 1st, 2nd, ... allocation of
// the operation until one run completes without any failure.
#include "dictionary/dictionary_cache.h"
#include "dictionary/table.h"
#include "function/call.h"
#include "function/discover.h"
#include "function/function.h"

#include "tests/support/logged_on_session.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace {

enum class Outcome { kFailed, kDegraded, kComplete };

// One sweep: prepare() runs before the failure is armed; attempt() runs
// the operation, disarms the failure at once (Disarmed) so that its own
// checks allocate freely, releases what the operation made, and says whether
// it failed, gave a result short of complete, or gave a complete one. A
// failure must record one of failCodes and leave the live blocks as they
// were; a complete result with cleanCode as the last code ends the sweep
// (the armed allocation lay beyond the operation's).
void Sweep(const char *what, const std::function<void()> &prepare, const std::function<Outcome()> &attempt,
           const std::set<ErrorCode> &failCodes, ErrorCode cleanCode = 0) {
  for (long n = 1; n <= 5000; ++n) {
    prepare();
    long live = AllocatorLiveBlocks();
    ErrorSet(0);
    AllocatorFailAt(n);
    Outcome outcome = attempt();
    AllocatorFailAt(0);
    ErrorCode code = ErrorGetLast();
    if (outcome == Outcome::kFailed) {
      EXPECT_EQ(AllocatorLiveBlocks(), live) << what << ": allocation " << n;
      EXPECT_TRUE(failCodes.count(code)) << what << ": allocation " << n << " left 0x" << std::hex << code;
    }
    if (outcome == Outcome::kComplete && code == cleanCode)
      return;
    if (::testing::Test::HasFailure())
      return;
  }
  ADD_FAILURE() << what << ": never completed";
}

void Nothing() {}

// The operation's result, with the armed failure switched off.
template <typename T> T Disarmed(T result) {
  AllocatorFailAt(0);
  return result;
}

class FaultTest : public LoggedOnTest {
protected:
  // Structures read from R/3 stay in the cache even when the operation that
  // read them fails later; they are the cache's, not a leak. Dropping them
  // brings the cache back to its two built-in layouts.
  void DropReadStructures() {
    while (LinkedListCount(session_->dictionaryCache) > 2)
      StructureDestroy(static_cast<Structure *>(LinkedListRemoveFirst(session_->dictionaryCache)));
  }
};

TEST_F(FaultTest, TableOperations) {
  Structure *row = StructureCreate("ROW", 16, 0);
  StructureAddNewElement(row, "TEXT", 10, 0, kRfcTypeChar, 0);
  StructureAddNewElement(row, "AMOUNT", 3, 10, kRfcTypePacked, 2);
  StructureAddNewElement(row, "COUNT", 2, 14, kRfcTypeInt2, 0);

  Sweep("TableCreate", Nothing, [] {
    Table *table = Disarmed(TableCreate("T", 8));
    if (!table)
      return Outcome::kFailed;
    TableDestroy(table);
    return Outcome::kComplete;
  }, {kErrorTableCreate});

  Table *table = TableCreate("ROWS", 16);
  table->structure = row;
  // A failed write leaves the table without new rows.
  Sweep("TableSetFieldText", [&] { TableClear(table); }, [&] {
    int ok = Disarmed(TableSetFieldText(table, "1.25", 2, "AMOUNT"));
    EXPECT_EQ(TableGetRowCount(table), ok ? 2u : 0u);
    return ok ? Outcome::kComplete : Outcome::kFailed;
  }, {kErrorParameterCreate});
  Sweep("TableSetFieldInt", [&] { TableClear(table); }, [&] {
    int ok = Disarmed(TableSetFieldInt(table, -3, 1, "COUNT"));
    EXPECT_EQ(TableGetRowCount(table), ok ? 1u : 0u);
    return ok ? Outcome::kComplete : Outcome::kFailed;
  }, {kErrorParameterCreate});

  TableSetFieldText(table, "some text", 1, "TEXT");
  TableSetFieldText(table, "1.25", 1, "AMOUNT");
  const std::string before(static_cast<char *>(TableGetRow(table, 1)), 16);
  for (const char *field : {"TEXT", "AMOUNT"}) {
    Sweep(field, Nothing, [&] {
      char *text = Disarmed(TableGetFieldText(table, 1, field));
      if (!text)
        return Outcome::kFailed;
      AllocatorFree(text);
      return Outcome::kComplete;
    }, {kErrorAllocatorAlloc, kErrorStringAlloc});
    Sweep(field, Nothing, [&] {
      Parameter *copy = Disarmed(TableGetFieldParameter(table, 1, field));
      if (!copy)
        return Outcome::kFailed;
      ParameterDestroy(copy);
      return Outcome::kComplete;
    }, {kErrorParameterCreate});
  }
  EXPECT_EQ(std::string(static_cast<char *>(TableGetRow(table, 1)), 16), before);
  TableDestroy(table);
  StructureDestroy(row);
}

TEST_F(FaultTest, FunctionObjects) {
  Sweep("FunctionCreate", Nothing, [] {
    Function *function = Disarmed(FunctionCreate("stfc_connection"));
    if (!function)
      return Outcome::kFailed;
    // A list that could not be created stays null: the Function is there
    // but incomplete, and the calls refuse it.
    bool whole = function->imports && function->exports && function->tables;
    FunctionDestroy(function);
    return whole ? Outcome::kComplete : Outcome::kDegraded;
  }, {kErrorFunctionCreate});

  Function *function = FunctionCreate("F");
  int added = 0;
  auto addedOne = [&](int ok, LinkedList *list, int before) {
    EXPECT_EQ(LinkedListCount(list), ok ? before + 1 : before);
    added += ok;
    return ok ? Outcome::kComplete : Outcome::kFailed;
  };
  Sweep("FunctionAddNewImport", Nothing, [&] {
    int before = LinkedListCount(function->imports);
    std::string name = "I" + std::to_string(added);
    return addedOne(Disarmed(FunctionAddNewImport(function, name.c_str(), 4, kRfcTypeChar)),
                    function->imports, before);
  }, {kErrorFunctionAlloc});
  Sweep("FunctionAddNewTable", Nothing, [&] {
    int before = LinkedListCount(function->tables);
    std::string name = "T" + std::to_string(added);
    return addedOne(Disarmed(FunctionAddNewTable(function, name.c_str(), 4)), function->tables, before);
  }, {kErrorFunctionAlloc});
  Parameter *parameter = ParameterCreate("OWNED", 4, kRfcTypeInt, nullptr);
  Sweep("FunctionAddExport", Nothing, [&] {
    int before = LinkedListCount(function->exports);
    return addedOne(Disarmed(FunctionAddExport(function, parameter)), function->exports, before);
  }, {kErrorFunctionAlloc});
  FunctionDestroy(function);
}

TEST_F(FaultTest, Call) {
  Function *function = FunctionCreate("STFC_CONNECTION");
  FunctionAddNewImport(function, "REQUTEXT", 255, kRfcTypeChar);
  FunctionAddNewExport(function, "ECHOTEXT", 255, kRfcTypeChar);
  ParameterSetText(FunctionFindImport(function, "REQUTEXT"), "echo");
  Sweep("FunctionCall", Nothing, [&] {
    if (Disarmed(FunctionCall(session_, function)) != 0)
      return Outcome::kFailed;
    EXPECT_EQ(Text(ParameterGetText(FunctionFindExport(function, "ECHOTEXT"))), "echo");
    return Outcome::kComplete;
  }, {kErrorFunctionAlloc});
  Sweep("FunctionSend", Nothing, [&] {
    if (Disarmed(FunctionSend(session_, function)) != 0)
      return Outcome::kFailed;
    EXPECT_EQ(FunctionReceive(session_, function), 0);
    return Outcome::kComplete;
  }, {kErrorFunctionAlloc});
  FunctionSend(session_, function);
  Sweep("FunctionReceive", Nothing, [&] {
    if (Disarmed(FunctionReceive(session_, function)) != 0)
      return Outcome::kFailed;
    FunctionSend(session_, function); // the next run receives again
    return Outcome::kComplete;
  }, {kErrorFunctionAlloc});
  FunctionReceive(session_, function);
  FunctionDestroy(function);
}

TEST_F(FaultTest, DictionaryCache) {
  // Each run starts without cache; whatever a run built is released after
  // it, so that a failed set-up can be seen to leak nothing.
  auto withoutCache = [&] { DictionaryCacheDestroy(session_, StructureDestroy); };
  Sweep("DictionaryCacheInit", withoutCache, [&] {
    int ok = Disarmed(DictionaryCacheInit(session_));
    Outcome outcome = ok ? Outcome::kComplete : Outcome::kFailed;
    for (const char *name : {"RFC_FUNINT", "RFC_FIELDS"}) {
      Structure *structure = DictionaryCacheFind(session_, name);
      if (ok && (!structure || structure->typeHandle <= kRfcTypeLastScalar))
        outcome = Outcome::kDegraded;
    }
    withoutCache();
    return outcome;
  }, {kErrorDictionaryCacheArgument});
  DictionaryCacheInit(session_);

  // A failed read leaves the cache as it was.
  Sweep("DictionaryCacheGet", [&] { DictionaryCacheInit(session_); }, [&] {
    Structure *structure = Disarmed(DictionaryCacheGet(session_, "RFCTEST"));
    if (!structure) {
      EXPECT_EQ(LinkedListCount(session_->dictionaryCache), 2);
      return Outcome::kFailed;
    }
    return StructureElementCount(structure) == 14 && structure->typeHandle > kRfcTypeLastScalar
               ? Outcome::kComplete
               : Outcome::kDegraded;
  }, {kErrorDictionaryCacheArgument, kErrorDictionaryCacheRemote});

  Structure *local = nullptr; // a structure a failed run left to the test
  auto makeLocal = [&] {
    if (local)
      StructureDestroy(local);
    local = StructureCreate("ZLOCAL", 4, 0);
    StructureAddNewElement(local, "I", 4, 0, kRfcTypeInt, 0);
  };
  Sweep("DictionaryCacheAdd", makeLocal, [&] {
    int count = LinkedListCount(session_->dictionaryCache);
    if (!Disarmed(DictionaryCacheAdd(session_, local, 0))) {
      EXPECT_EQ(LinkedListCount(session_->dictionaryCache), count);
      return Outcome::kFailed;
    }
    // Taken out again so that every run ends with the cache as it began.
    EXPECT_EQ(LinkedListRemoveFirst(session_->dictionaryCache), local);
    Outcome outcome = local->typeHandle > kRfcTypeLastScalar ? Outcome::kComplete : Outcome::kDegraded;
    StructureDestroy(local);
    local = nullptr;
    return outcome;
  }, {kErrorDictionaryCacheArgument});

  Sweep("TableCreateForStructure", [&] { DictionaryCacheInit(session_); }, [&] {
    Table *table = Disarmed(TableCreateForStructure(session_, "RFCTABLE", "RFCTEST"));
    if (!table) {
      DropReadStructures();
      return Outcome::kFailed;
    }
    Outcome outcome = table->typeHandle > kRfcTypeLastScalar ? Outcome::kComplete : Outcome::kDegraded;
    TableDestroy(table);
    return outcome;
  }, {kErrorTableCreate, kErrorTableNotFound});
  DictionaryCacheInit(session_);
}

TEST_F(FaultTest, Discovery) {
  const std::set<ErrorCode> codes = {kErrorFunctionCreate, kErrorFunctionAlloc, kErrorFunctionArgument,
                                     kErrorFunctionRemote};
  auto reset = [&] { DictionaryCacheInit(session_); };
  Sweep("FunctionDiscover STFC_CONNECTION", reset, [&] {
    Function *function = Disarmed(FunctionDiscover(session_, "STFC_CONNECTION"));
    if (!function) {
      DropReadStructures();
      return Outcome::kFailed;
    }
    EXPECT_EQ(LinkedListCount(function->imports), 1);
    EXPECT_EQ(LinkedListCount(function->exports), 2);
    EXPECT_EQ(LinkedListCount(function->tables), 0);
    FunctionDestroy(function);
    return Outcome::kComplete;
  }, codes);

  // Structured rows: when the cache cannot read RFCTEST for lack of memory,
  // the parameters stay scalars and the table is left out, as for any
  // structure the cache cannot provide. A clean run records only the
  // unknown letter of the structured rows.
  Sweep("FunctionDiscover STFC_STRUCTURE", reset, [&] {
    Function *function = Disarmed(FunctionDiscover(session_, "STFC_STRUCTURE"));
    if (!function) {
      DropReadStructures();
      return Outcome::kFailed;
    }
    Parameter *import = FunctionFindImport(function, "IMPORTSTRUCT");
    Parameter *echo = FunctionFindExport(function, "ECHOSTRUCT");
    EXPECT_TRUE(import && echo && FunctionFindExport(function, "RESPTEXT"));
    bool whole = import && import->type > kRfcTypeLastScalar && echo && echo->type > kRfcTypeLastScalar &&
                 LinkedListCount(function->tables) == 1;
    FunctionDestroy(function);
    return whole ? Outcome::kComplete : Outcome::kDegraded;
  }, codes, kErrorUtilNotFound);
}

} // namespace
