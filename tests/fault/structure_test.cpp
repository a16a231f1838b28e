// Allocation failures while structures are built and elements added to
// them: whichever allocation fails, the operation fails with its module's
// code, releases everything it took and leaves the structure's elements as
// they were.
#include "function/structure.h"

#include "core/error.h"
#include "core/rfc_binding.h"
#include "tests/support/fault_sweep.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(StructureFaultTest, StructureCreation) {
  SweepFaults(RecordSweep<Structure>("structure", [] { return StructureCreate("RFC_FIELDS", 10, 0); },
                                     StructureDestroy,
                                     {kErrorStructureCreate, kErrorStructureCreate, kErrorStructureAlloc}));
}

// Each run adds to a new structure that already holds one element: a
// failed addition leaves it with that one alone.
TEST(StructureFaultTest, ElementsAddedToAStructure) {
  struct Case {
    const char *what;
    const char *text;
    // By position: the element's record, its name, its text when it has
    // one, then the list node.
    std::vector<ErrorCode> codes;
  };
  const Case cases[] = {
      {"element without text", nullptr, {kErrorElementCreate, kErrorElementCreate, kErrorLinkedListAlloc}},
      {"element with text", "Text",
       {kErrorElementCreate, kErrorElementCreate, kErrorElementCreate, kErrorLinkedListAlloc}},
  };
  for (const Case &c : cases) {
    Structure *structure = nullptr;
    FaultSweep<int> sweep;
    sweep.what = c.what;
    sweep.prepare = [&] {
      structure = StructureCreate("S", 8, 0);
      ASSERT_EQ(StructureAddNewElement(structure, "FIRST", 4, 0, kRfcTypeChar, 0), 1);
    };
    sweep.attempt = [&] { return StructureAddNewElementWithText(structure, "SECOND", 4, 4, kRfcTypeChar, 0, c.text); };
    sweep.accept = [&](const int &added, const FaultRun &run) {
      EXPECT_EQ(StructureElementCount(structure), added == 1 ? 2 : 1);
      EXPECT_EQ(StructureFindElement(structure, "SECOND") != nullptr, added == 1);
      return FaultCodeAtPosition(added == 1, run, c.codes);
    };
    sweep.cleanup = [&](int &) { StructureDestroy(structure); };
    SweepFaults(sweep);
  }
}

} // namespace
