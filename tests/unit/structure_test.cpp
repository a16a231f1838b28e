// Structures and elements: order, case-blind lookup, refused duplicates,
// ownership, the list cursor that output walks rely on, and the initial
// bytes of a record laid out by a structure.
#include "function/structure.h"

#include "core/allocator.h"
#include "core/error.h"
#include "core/rfc_binding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// A structure that releases itself and checks that nothing is left over.
class StructureTest : public ::testing::Test {
protected:
  // Records the allocator's count of live blocks before the test, so that TearDown can tell
  // whether the test and its structure released every block they took.
  void SetUp() override { liveBefore = AllocatorLiveBlocks(); }
  // Destroys the structure that make created, if there is one. The live-block count must then
  // equal the count at SetUp, so an element a test was refused and did not destroy itself shows up
  // here as a leak.
  void TearDown() override {
    if (structure)
      StructureDestroy(structure);
    EXPECT_EQ(AllocatorLiveBlocks(), liveBefore);
  }
  // Keeps the new structure for TearDown. Only one is kept: a second call would lose the first,
  // and TearDown would count it as leaked.
  Structure *make(const char *name = "RFC_FIELDS") {
    structure = StructureCreate(name, 0, 0);
    return structure;
  }
  // Walks with the list's own cursor, starting from a rewind, so the cursor is left at the end of
  // the list afterwards.
  std::vector<std::string> names() {
    std::vector<std::string> seen;
    LinkedListRewind(structure->elements);
    while (auto *element = static_cast<Element *>(LinkedListNext(structure->elements)))
      seen.push_back(element->name);
    return seen;
  }

  Structure *structure = nullptr;
  long liveBefore = 0;
};

// A structure that was just created has no type handle (0) until it is installed. Its name keeps
// the case it was given.
TEST_F(StructureTest, NewStructureIsEmptyAndUninstalled) {
  ASSERT_NE(make("Sflight"), nullptr);
  EXPECT_STREQ(structure->name, "Sflight");
  EXPECT_EQ(structure->typeHandle, 0u);
  EXPECT_EQ(StructureElementCount(structure), 0);
}

TEST_F(StructureTest, ElementsKeepTheOrderOfDefinitionAndTheirFields) {
  make();
  ASSERT_EQ(StructureAddNewElement(structure, "TABNAME", 30, 0, kRfcTypeChar, 0), 1);
  ASSERT_EQ(StructureAddNewElement(structure, "FIELDNAME", 30, 30, kRfcTypeChar, 0), 1);
  ASSERT_EQ(StructureAddNewElementWithText(structure, "POSITION", 4, 60, kRfcTypeInt, 2, "Position"), 1);
  EXPECT_EQ(names(), (std::vector<std::string>{"TABNAME", "FIELDNAME", "POSITION"}));
  EXPECT_EQ(StructureElementCount(structure), 3);
  // A lookup in lower case finds the element that was defined in upper case. Its fields show the
  // argument order: 4 is the length, 60 the offset and 2 the decimals.
  Element *position = StructureFindElement(structure, "position");
  ASSERT_NE(position, nullptr);
  // The argument order is name, length, offset, type, decimals.
  EXPECT_EQ(position->length, 4u);
  EXPECT_EQ(position->offset, 60u);
  EXPECT_EQ(position->type, static_cast<uint32_t>(kRfcTypeInt));
  EXPECT_EQ(position->decimals, 2u);
  EXPECT_STREQ(position->text, "Position");
  // An element added without a text has a null text, not an empty one.
  EXPECT_EQ(StructureFindElement(structure, "TABNAME")->text, nullptr);
}

TEST_F(StructureTest, LookupIgnoresCaseAndTheElementKeepsItsOwn) {
  make();
  StructureAddNewElement(structure, "FIELDNAME", 30, 0, kRfcTypeChar, 0);
  Element *found = StructureFindElement(structure, "fieldname");
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found->name, "FIELDNAME");
  // Clears the last error, so the next check shows that a lookup which finds nothing records no
  // code.
  ErrorSet(0);
  EXPECT_EQ(StructureFindElement(structure, "FIELD"), nullptr);
  EXPECT_EQ(ErrorGetLast(), 0u); // absent is not an error
}

TEST_F(StructureTest, NamesEqualButForCaseAreRefusedWithoutACode) {
  make();
  ASSERT_EQ(StructureAddNewElement(structure, "a", 1, 0, kRfcTypeChar, 0), 1);
  ErrorSet(0);
  // "A" equals "a" but for case, so all three ways of adding it are refused, and the error cleared
  // before them stays 0.
  EXPECT_EQ(StructureAddNewElement(structure, "A", 2, 1, kRfcTypeChar, 0), 0);
  EXPECT_EQ(StructureAddNewElementWithText(structure, "A", 2, 1, kRfcTypeChar, 0, "t"), 0);
  // When StructureAddElement refuses this element, the element stays the caller's. The destroy at
  // the end of the test is what keeps TearDown from finding a leaked block.
  Element *mine = ElementCreate("A", 2, 1, kRfcTypeChar, 0);
  EXPECT_EQ(StructureAddElement(structure, mine), 0);
  EXPECT_EQ(ErrorGetLast(), 0u);
  EXPECT_EQ(StructureElementCount(structure), 1);
  // The first element is untouched: its length is still 1, not the 2 of the refused duplicates.
  EXPECT_EQ(StructureFindElement(structure, "a")->length, 1u);
  ElementDestroy(mine); // refused: still the caller's
}

TEST_F(StructureTest, AddedElementBelongsToTheStructure) {
  make();
  Element *element = ElementCreateWithText("F", 1, 0, kRfcTypeChar, 0, "text");
  // Once accepted, the element belongs to the structure: the lookup returns the very same pointer,
  // and only the structure's destruction releases the element and its text.
  ASSERT_EQ(StructureAddElement(structure, element), 1);
  EXPECT_EQ(StructureFindElement(structure, "f"), element);
  // TearDown destroys the structure and finds every block released.
}

// The output of a structured value walks the elements and looks each one up
// by its own name while walking; the walk must go on with the next element.
TEST_F(StructureTest, LookupDuringAWalkLeavesTheCursorAfterTheElementFound) {
  make();
  for (const char *name : {"MANDT", "CARRID", "CONNID", "FLDATE"})
    StructureAddNewElement(structure, name, 4, 0, kRfcTypeChar, 0);
  std::vector<std::string> walked;
  LinkedListRewind(structure->elements);
  while (auto *element = static_cast<Element *>(LinkedListNext(structure->elements))) {
    walked.push_back(element->name);
    // Each lookup runs in the middle of the walk. The LinkedListNext in the loop condition must
    // still return the following element, so a successful lookup has to leave the cursor just
    // after the element it found.
    EXPECT_EQ(StructureFindElement(structure, element->name), element);
  }
  EXPECT_EQ(walked, (std::vector<std::string>{"MANDT", "CARRID", "CONNID", "FLDATE"}));
  // A lookup that finds nothing runs through the whole list and leaves the cursor at its end.
  StructureFindElement(structure, "NONE");
  EXPECT_EQ(LinkedListNext(structure->elements), nullptr); // at the end when none is found
}

TEST_F(StructureTest, AddingDuringAWalkDoesNotDisturbIt) {
  make();
  StructureAddNewElement(structure, "A", 1, 0, kRfcTypeChar, 0);
  StructureAddNewElement(structure, "B", 1, 1, kRfcTypeChar, 0);
  LinkedListRewind(structure->elements);
  LinkedListNext(structure->elements);
  // The cursor stands after "A". The refused duplicate "a" must leave it there, so the walk goes
  // on with "B".
  EXPECT_EQ(StructureAddNewElement(structure, "a", 1, 0, kRfcTypeChar, 0), 0);
  auto *next = static_cast<Element *>(LinkedListNext(structure->elements));
  ASSERT_NE(next, nullptr);
  EXPECT_STREQ(next->name, "B");
}

TEST_F(StructureTest, MissingArgumentsRecordTheirModulesCode) {
  make();
  Element *element = ElementCreate("E", 1, 0, 0, 0);
  // Each call leaves out one argument and reports whether it returned its failure value (null, or
  // 0). Structure functions record kErrorStructureArgument; element functions record
  // kErrorElementArgument.
  struct {
    const char *what;
    std::function<bool()> call;
    ErrorCode code;
  } cases[] = {
      {"create without name", [] { return StructureCreate(nullptr, 1, 0) == nullptr; }, kErrorStructureArgument},
      {"destroy null", [] { StructureDestroy(nullptr); return true; }, kErrorStructureArgument},
      {"add to null", [] { return StructureAddNewElement(nullptr, "X", 1, 0, 0, 0) == 0; }, kErrorStructureArgument},
      {"add without name", [&] { return StructureAddNewElement(structure, nullptr, 1, 0, 0, 0) == 0; },
       kErrorStructureArgument},
      {"add null element", [&] { return StructureAddElement(structure, nullptr) == 0; }, kErrorStructureArgument},
      {"add element to null", [&] { return StructureAddElement(nullptr, element) == 0; }, kErrorStructureArgument},
      {"find in null", [] { return StructureFindElement(nullptr, "X") == nullptr; }, kErrorStructureArgument},
      {"find null name", [&] { return StructureFindElement(structure, nullptr) == nullptr; }, kErrorStructureArgument},
      {"count of null", [] { return StructureElementCount(nullptr) == 0; }, kErrorStructureArgument},
      {"element without name", [] { return ElementCreate(nullptr, 1, 0, 0, 0) == nullptr; }, kErrorElementArgument},
      {"element with text, no name",
       [] { return ElementCreateWithText(nullptr, 1, 0, 0, 0, "t") == nullptr; }, kErrorElementArgument},
      {"destroy null element", [] { ElementDestroy(nullptr); return true; }, kErrorElementArgument},
  };
  for (auto &c : cases) {
    ErrorSet(0);
    EXPECT_TRUE(c.call()) << c.what;
    EXPECT_EQ(ErrorGetLast(), c.code) << c.what;
  }
  // The name is set aside and put back afterwards, so that ElementDestroy still releases it.
  char *name = element->name;
  element->name = nullptr; // an element whose name is missing is refused too
  ErrorSet(0);
  EXPECT_EQ(StructureAddElement(structure, element), 0);
  EXPECT_EQ(ErrorGetLast(), kErrorStructureArgument);
  element->name = name;
  ElementDestroy(element);
  // None of the refused additions entered the structure.
  EXPECT_EQ(StructureElementCount(structure), 0);
}

TEST_F(StructureTest, FillInitialSetsEachFieldByItsTypeAndLeavesTheRest) {
  make();
  StructureAddNewElement(structure, "C", 3, 0, kRfcTypeChar, 0);
  StructureAddNewElement(structure, "D", 2, 3, kRfcTypeDate, 0);
  StructureAddNewElement(structure, "P", 2, 6, kRfcTypePacked, 0);  // byte 5 belongs to no field
  StructureAddNewElement(structure, "F", 8, 8, kRfcTypeFloat, 0);
  StructureAddNewElement(structure, "X", 4, 14, kRfcTypeBytes, 0); // reaches past a 16-byte record
  StructureAddNewElement(structure, "Y", 1, 40, kRfcTypeChar, 0);  // lies beyond it
  // The record is 17 bytes, but the fill is given only 16. Byte 16 is a guard that must keep its
  // 0x77, and so must byte 5, which lies between D and P.
  unsigned char record[17];
  std::memset(record, 0x77, sizeof record);
  // The cursor is put after C before the fill. The fill must not move it, so the walk's next
  // element is D.
  LinkedListRewind(structure->elements);
  LinkedListNext(structure->elements);
  StructureFillInitial(structure, record, 16, ' ');
  // Going by the expected bytes: C gets the fill character ' ', D gets '0' twice, and P and F get
  // zero bytes. X is not written past the 16 bytes given, and Y at offset 40 is not written at
  // all.
  const unsigned char expected[17] = {' ', ' ', ' ', '0', '0', 0x77, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x77};
  EXPECT_EQ(std::memcmp(record, expected, sizeof record), 0);
  // The cursor of a walk in progress is not moved.
  auto *next = static_cast<Element *>(LinkedListNext(structure->elements));
  ASSERT_NE(next, nullptr);
  EXPECT_STREQ(next->name, "D");
}

} // namespace
