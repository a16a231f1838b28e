// Allocation failures while structures, elements and parameters are built
// and while values are read as text: whichever allocation fails, the
// operation fails with its module's code, releases everything it took and
// leaves what it was given unchanged.
#include "function/extractor.h"
#include "function/parameter.h"
#include "function/structure.h"

#include "core/allocator.h"
#include "core/error.h"
#include "core/rfc_binding.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Makes the n-th allocation of attempt fail, for n = 1, 2, ... in turn.
// codes[n-1] is the code that the failure of the n-th allocation must leave.
// attempt returns whether it succeeded; a failed attempt must leave the live
// block count where it was (a successful one may keep what it made, as an
// added element stays in its structure). The sweep ends at
// the first n beyond the operation's allocations, which must then succeed.
void sweep(const char *what, const std::function<bool()> &attempt, const std::vector<ErrorCode> &codes) {
  for (size_t n = 1;; ++n) {
    long live = AllocatorLiveBlocks();
    ErrorSet(0);
    AllocatorFailAt(static_cast<long>(n));
    bool ok = attempt();
    AllocatorFailAt(0);
    if (!ok) {
      EXPECT_EQ(AllocatorLiveBlocks(), live) << what << ": allocation " << n;
    }
    if (n > codes.size()) {
      EXPECT_TRUE(ok) << what << ": more allocations than expected";
      EXPECT_EQ(ErrorGetLast(), 0u) << what;
      return;
    }
    EXPECT_FALSE(ok) << what << ": allocation " << n << " failed unseen";
    EXPECT_EQ(ErrorGetLast(), codes[n - 1]) << what << ": allocation " << n;
  }
}

// Every test ends with as many live blocks as it started with.
class AllocationFailure : public ::testing::Test {
protected:
  void SetUp() override { liveBefore = AllocatorLiveBlocks(); }
  void TearDown() override { EXPECT_EQ(AllocatorLiveBlocks(), liveBefore); }
  long liveBefore = 0;
};

bool destroyed(Parameter *parameter) {
  if (!parameter)
    return false;
  ParameterDestroy(parameter);
  return true;
}

TEST_F(AllocationFailure, ParameterCreation) {
  const std::vector<ErrorCode> record_name_value{kErrorParameterCreate, kErrorParameterCreate, kErrorParameterCreate};
  const std::vector<ErrorCode> withDefault{kErrorParameterCreate, kErrorParameterCreate, kErrorParameterCreate,
                                           kErrorParameterCreate};
  sweep("no default", [] { return destroyed(ParameterCreate("P", 4, kRfcTypeChar, nullptr)); },
        record_name_value);
  sweep("no name", [] { return destroyed(ParameterCreate(nullptr, 4, kRfcTypeDate, nullptr)); },
        record_name_value);
  sweep("SY- default", [] { return destroyed(ParameterCreate("P", 8, kRfcTypeDate, "SY-DATUM")); },
        record_name_value);
  sweep("SPACE default", [] { return destroyed(ParameterCreate("P", 4, kRfcTypeNumText, "SPACE")); },
        withDefault);
  sweep("quoted default",
        [] { return destroyed(ParameterCreateWithDecimals("P", 3, kRfcTypePacked, 2, "'1.5'")); }, withDefault);
  sweep("default that cannot be converted",
        [] { return destroyed(ParameterCreate("P", 2, kRfcTypeBytes, "'ZZ'")); }, record_name_value);
}

TEST_F(AllocationFailure, StructureCreation) {
  sweep("structure",
        [] {
          Structure *structure = StructureCreate("RFC_FIELDS", 10, 0);
          if (structure)
            StructureDestroy(structure);
          return structure != nullptr;
        },
        {kErrorStructureCreate, kErrorStructureCreate, kErrorStructureAlloc});
}

TEST_F(AllocationFailure, ElementsAddedToAStructure) {
  Structure *structure = StructureCreate("S", 8, 0);
  ASSERT_NE(structure, nullptr);
  ASSERT_EQ(StructureAddNewElement(structure, "FIRST", 4, 0, kRfcTypeChar, 0), 1);
  // A successful attempt adds its element; each attempt uses a new name.
  int attempt = 0;
  auto add = [&](const char *text) {
    std::string name = "FIELD" + std::to_string(++attempt);
    int32_t count = StructureElementCount(structure);
    bool ok = StructureAddNewElementWithText(structure, name.c_str(), 4, 4, kRfcTypeChar, 0, text) == 1;
    EXPECT_EQ(StructureElementCount(structure), ok ? count + 1 : count) << name;
    EXPECT_EQ(StructureFindElement(structure, name.c_str()) != nullptr, ok) << name;
    return ok;
  };
  sweep("element without text", [&] { return add(nullptr); },
        {kErrorElementCreate, kErrorElementCreate, kErrorLinkedListAlloc});
  sweep("element with text", [&] { return add("Text"); },
        {kErrorElementCreate, kErrorElementCreate, kErrorElementCreate, kErrorLinkedListAlloc});
  sweep("element made apart",
        [] {
          Element *element = ElementCreateWithText("E", 1, 0, kRfcTypeChar, 0, "Text");
          if (element)
            ElementDestroy(element);
          return element != nullptr;
        },
        {kErrorElementCreate, kErrorElementCreate, kErrorElementCreate});
  StructureDestroy(structure);
}

TEST_F(AllocationFailure, TextReadingsOfValues) {
  Structure *structure = StructureCreate("S", 6, 0);
  StructureAddNewElement(structure, "C", 4, 0, kRfcTypeChar, 0);
  StructureAddNewElement(structure, "P", 2, 4, kRfcTypePacked, 1);
  Parameter *structured = ParameterCreate("S", 6, 11, nullptr);
  structured->structure = structure;
  ParameterReset(structured);
  Parameter *packed = ParameterCreateWithDecimals("P", 3, kRfcTypePacked, 2, "'-1.5'");
  Parameter *integer = ParameterCreate("I", 4, kRfcTypeInt, "'42'");
  std::string before(structured->value, 6);
  auto read = [](char *text) { return AllocatorText(text) != nullptr; };
  sweep("packed value", [&] { return read(ParameterGetText(packed)); }, {kErrorAllocatorAlloc});
  sweep("character element", [&] { return read(ParameterGetElementText(structured, "C")); }, {kErrorStringAlloc});
  sweep("packed element", [&] { return read(ParameterGetElementText(structured, "P")); }, {kErrorAllocatorAlloc});
  sweep("extracted integer", [&] { return read(ExtractorGetText(integer)); }, {kErrorStringAlloc});
  EXPECT_EQ(std::string(structured->value, 6), before);
  for (Parameter *parameter : {structured, packed, integer})
    ParameterDestroy(parameter);
  StructureDestroy(structure);
}

} // namespace
