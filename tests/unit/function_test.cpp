// Function objects built by hand: names, the three lists newest first,
// refused duplicates, lookups per list, reset and release.
#include "function/function.h"

#include "core/allocator.h"
#include "core/error.h"
#include "core/rfc_binding.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The names of a list from its head.
template <typename Item> std::vector<std::string> Names(LinkedList *list) {
  std::vector<std::string> names;
  for (LinkedListNode *node = list->head; node; node = node->next)
    names.push_back(static_cast<Item *>(node->item)->name);
  return names;
}

class FunctionTest : public ::testing::Test {
protected:
  void SetUp() override {
    live_ = AllocatorLiveBlocks();
    function_ = FunctionCreate("stfc_connection");
    ASSERT_NE(function_, nullptr);
  }
  void TearDown() override {
    FunctionDestroy(function_);
    EXPECT_EQ(AllocatorLiveBlocks(), live_);
  }
  Function *function_ = nullptr;
  long live_ = 0;
};

TEST_F(FunctionTest, NameIsUpperCasedInAsciiLettersOnly) {
  EXPECT_STREQ(function_->name, "STFC_CONNECTION");
  Function *other = FunctionCreate("z_\xE4mt/ns/x1");
  ASSERT_NE(other, nullptr);
  EXPECT_STREQ(other->name, "Z_\xE4MT/NS/X1");
  for (LinkedList *list : {other->imports, other->exports, other->tables})
    EXPECT_EQ(LinkedListCount(list), 0);
  FunctionDestroy(other);
}

TEST_F(FunctionTest, ListsHoldTheirItemsNewestFirst) {
  ASSERT_EQ(FunctionAddNewImport(function_, "first", 4, kRfcTypeChar), 1);
  ASSERT_EQ(FunctionAddImport(function_, ParameterCreate("second", 2, kRfcTypeInt2, nullptr)), 1);
  ASSERT_EQ(FunctionAddNewImport(function_, "third", 8, kRfcTypeDate), 1);
  ASSERT_EQ(FunctionAddNewExport(function_, "out1", 4, kRfcTypeInt), 1);
  ASSERT_EQ(FunctionAddExport(function_, ParameterCreate("out2", 4, kRfcTypeInt, nullptr)), 1);
  ASSERT_EQ(FunctionAddNewTable(function_, "Rows1", 10), 1);
  ASSERT_EQ(FunctionAddTable(function_, TableCreate("Rows2", 20)), 1);
  EXPECT_EQ(Names<Parameter>(function_->imports), (std::vector<std::string>{"THIRD", "SECOND", "FIRST"}));
  EXPECT_EQ(Names<Parameter>(function_->exports), (std::vector<std::string>{"OUT2", "OUT1"}));
  // Table names keep their case.
  EXPECT_EQ(Names<Table>(function_->tables), (std::vector<std::string>{"Rows2", "Rows1"}));
  Parameter *third = FunctionFindImport(function_, "third");
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->type, kRfcTypeDate);
  EXPECT_EQ(third->length, 8u);
  EXPECT_EQ(std::string(third->value, 8), "00000000");
  EXPECT_EQ(FunctionFindTable(function_, "ROWS1")->rowLength, 10u);
}

TEST_F(FunctionTest, ANameTakenInAListIsRefusedWithoutCode) {
  ASSERT_EQ(FunctionAddNewImport(function_, "a", 1, kRfcTypeChar), 1);
  ASSERT_EQ(FunctionAddNewTable(function_, "T", 1), 1);
  ErrorSet(0);
  EXPECT_EQ(FunctionAddNewImport(function_, "A", 9, kRfcTypeChar), 0);
  Parameter *again = ParameterCreate("a", 1, kRfcTypeChar, nullptr);
  EXPECT_EQ(FunctionAddImport(function_, again), 0);
  EXPECT_EQ(FunctionAddNewTable(function_, "t", 1), 0);
  Table *table = TableCreate("t", 1);
  EXPECT_EQ(FunctionAddTable(function_, table), 0);
  EXPECT_EQ(ErrorGetLast(), 0u);
  EXPECT_EQ(LinkedListCount(function_->imports), 1);
  EXPECT_EQ(LinkedListCount(function_->tables), 1);
  EXPECT_EQ(FunctionFindImport(function_, "A")->length, 1u);
  // Refused items stay the caller's.
  ParameterDestroy(again);
  TableDestroy(table);
  // The same name in another list is fine.
  EXPECT_EQ(FunctionAddNewExport(function_, "A", 1, kRfcTypeChar), 1);
}

TEST_F(FunctionTest, EachLookupSearchesItsOwnList) {
  ASSERT_EQ(FunctionAddNewExport(function_, "X", 1, kRfcTypeChar), 1);
  ErrorSet(0);
  EXPECT_EQ(FunctionFindImport(function_, "X"), nullptr);
  EXPECT_EQ(FunctionFindTable(function_, "X"), nullptr);
  EXPECT_EQ(ErrorGetLast(), 0u);
  EXPECT_NE(FunctionFindExport(function_, "x"), nullptr);
}

TEST_F(FunctionTest, LookupsLeaveTheCursorAfterTheItemFound) {
  // A walk that looks up each item by its own name goes on with the next.
  for (const char *name : {"C", "B", "A"})
    ASSERT_EQ(FunctionAddNewImport(function_, name, 1, kRfcTypeChar), 1);
  std::vector<std::string> walked;
  LinkedListRewind(function_->imports);
  while (auto *parameter = static_cast<Parameter *>(LinkedListNext(function_->imports))) {
    walked.push_back(parameter->name);
    EXPECT_EQ(FunctionFindImport(function_, parameter->name), parameter);
  }
  EXPECT_EQ(walked, (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(FunctionTest, ResetRestoresValuesAndRemovesRows) {
  ASSERT_EQ(FunctionAddImport(function_, ParameterCreate("WITHDEFAULT", 3, kRfcTypeChar, "'ABC'")), 1);
  ASSERT_EQ(FunctionAddNewImport(function_, "NUMBER", 4, kRfcTypeNumText), 1);
  ASSERT_EQ(FunctionAddNewExport(function_, "OUT", 4, kRfcTypeInt), 1);
  ASSERT_EQ(FunctionAddNewTable(function_, "ROWS", 4), 1);
  ParameterSetText(FunctionFindImport(function_, "WITHDEFAULT"), "XYZ");
  ParameterSetText(FunctionFindImport(function_, "NUMBER"), "12");
  ParameterSetInt(FunctionFindExport(function_, "OUT"), 77);
  Table *rows = FunctionFindTable(function_, "ROWS");
  ItAppLine(rows->itab);
  ItAppLine(rows->itab);
  ASSERT_EQ(FunctionReset(function_), 1);
  EXPECT_EQ(std::string(FunctionFindImport(function_, "WITHDEFAULT")->value, 3), "ABC");
  EXPECT_EQ(std::string(FunctionFindImport(function_, "NUMBER")->value, 4), "0000");
  EXPECT_EQ(ParameterGetInt(FunctionFindExport(function_, "OUT")), 0);
  EXPECT_EQ(TableGetRowCount(rows), 0u);
}

TEST_F(FunctionTest, MissingArgumentsAreRefused) {
  Parameter *nameless = ParameterCreate("N", 1, kRfcTypeChar, nullptr);
  char *name = nameless->name;
  nameless->name = nullptr;
  const std::vector<std::pair<const char *, std::function<bool()>>> cases = {
      {"create without name", [] { return FunctionCreate(nullptr) == nullptr; }},
      {"reset null", [] { return FunctionReset(nullptr) == 0; }},
      {"destroy null", [] { FunctionDestroy(nullptr); return true; }},
      {"new import without name", [&] { return FunctionAddNewImport(function_, nullptr, 1, 0) == 0; }},
      {"new export into null", [] { return FunctionAddNewExport(nullptr, "E", 1, 0) == 0; }},
      {"new table without name", [&] { return FunctionAddNewTable(function_, nullptr, 1) == 0; }},
      {"import null", [&] { return FunctionAddImport(function_, nullptr) == 0; }},
      {"export without name", [&] { return FunctionAddExport(function_, nameless) == 0; }},
      {"table into null", [] { return FunctionAddTable(nullptr, nullptr) == 0; }},
      {"find import in null", [] { return FunctionFindImport(nullptr, "A") == nullptr; }},
      {"find export without name", [&] { return FunctionFindExport(function_, nullptr) == nullptr; }},
      {"find table without name", [&] { return FunctionFindTable(function_, nullptr) == nullptr; }},
  };
  for (const auto &[what, run] : cases) {
    ErrorSet(0);
    EXPECT_TRUE(run()) << what;
    EXPECT_EQ(ErrorGetLast(), kErrorFunctionArgument) << what;
  }
  nameless->name = name;
  ParameterDestroy(nameless);
  for (LinkedList *list : {function_->imports, function_->exports, function_->tables})
    EXPECT_EQ(LinkedListCount(list), 0);
}

TEST_F(FunctionTest, AFunctionWithoutAListRefusesAddsAndLookups) {
  // A list that could not be created stays null; nothing may use it.
  LinkedList *imports = function_->imports;
  function_->imports = nullptr;
  ErrorSet(0);
  EXPECT_EQ(FunctionAddNewImport(function_, "A", 1, kRfcTypeChar), 0);
  EXPECT_EQ(ErrorGetLast(), kErrorFunctionArgument);
  ErrorSet(0);
  EXPECT_EQ(FunctionFindImport(function_, "A"), nullptr);
  EXPECT_EQ(ErrorGetLast(), kErrorFunctionArgument);
  EXPECT_EQ(FunctionReset(function_), 1);
  function_->imports = imports;
}

} // namespace
