// Allocation failures while parameters are built and while their values
// are read as text: whichever allocation fails, the operation fails with its
// module's code, releases everything it took and leaves what it was given
// unchanged.
#include "function/parameter.h"

#include "core/allocator.h"
#include "core/error.h"
#include "core/rfc_binding.h"
#include "function/structure.h"
#include "tests/support/fault_sweep.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ParameterFaultTest, ParameterCreation) {
  // By position: the record, the name, the value; for a default text other
  // than SPACE and SY- fields a working copy of it; and for a default kept
  // as a value of its own (SPACE, a quoted literal) its buffer.
  const std::vector<ErrorCode> recordNameValue(3, kErrorParameterCreate);
  const std::vector<ErrorCode> withCopy(4, kErrorParameterCreate);
  const std::vector<ErrorCode> withDefault(4, kErrorParameterCreate);
  const std::vector<ErrorCode> withCopyAndDefault(5, kErrorParameterCreate);
  struct Case {
    const char *what;
    std::function<Parameter *()> create;
    const std::vector<ErrorCode> &codes;
  };
  const Case cases[] = {
      {"no default", [] { return ParameterCreate("P", 4, kRfcTypeChar, nullptr); }, recordNameValue},
      {"no name", [] { return ParameterCreate(nullptr, 4, kRfcTypeDate, nullptr); }, recordNameValue},
      {"SY- default", [] { return ParameterCreate("P", 8, kRfcTypeDate, "SY-DATUM"); }, recordNameValue},
      {"SPACE default", [] { return ParameterCreate("P", 4, kRfcTypeNumText, "SPACE"); }, withDefault},
      {"quoted default", [] { return ParameterCreateWithDecimals("P", 3, kRfcTypePacked, 2, "'1.5'"); },
       withCopyAndDefault},
      {"long quoted default",
       [] { return ParameterCreate("P", 40, kRfcTypeChar, "'a default text longer than a short text'"); },
       withCopyAndDefault},
      {"default that cannot be converted", [] { return ParameterCreate("P", 2, kRfcTypeBytes, "'ZZ'"); },
       withCopy},
  };
  for (const Case &c : cases)
    SweepFaults(RecordSweep<Parameter>(c.what, c.create, ParameterDestroy, c.codes));
}

// The readings give new text or null; the structured value they read from
// stays as it was.
TEST(ParameterFaultTest, TextReadingsOfValues) {
  Structure *structure = StructureCreate("S", 6, 0);
  StructureAddNewElement(structure, "C", 4, 0, kRfcTypeChar, 0);
  StructureAddNewElement(structure, "P", 2, 4, kRfcTypePacked, 1);
  Parameter *structured = ParameterCreate("S", 6, 11, nullptr);
  structured->structure = structure;
  ParameterReset(structured);
  Parameter *packed = ParameterCreateWithDecimals("P", 3, kRfcTypePacked, 2, "'-1.5'");
  std::string before(structured->value, 6);
  struct Case {
    const char *what;
    std::function<char *()> read;
    ErrorCode code;
  };
  const Case cases[] = {
      {"packed value", [&] { return ParameterGetText(packed); }, kErrorAllocatorAlloc},
      {"character element", [&] { return ParameterGetElementText(structured, "C"); }, kErrorStringAlloc},
      {"packed element", [&] { return ParameterGetElementText(structured, "P"); }, kErrorAllocatorAlloc},
  };
  for (const Case &c : cases)
    SweepFaults(RecordSweep<char>(c.what, c.read, AllocatorFree, {c.code}));
  EXPECT_EQ(std::string(structured->value, 6), before);
  for (Parameter *parameter : {structured, packed})
    ParameterDestroy(parameter);
  StructureDestroy(structure);
}

} // namespace
