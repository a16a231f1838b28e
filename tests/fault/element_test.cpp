// Allocation failures while an element is made on its own: whichever
// allocation fails, ElementCreateWithText fails with kErrorElementCreate and
// releases everything it took.
#include "function/element.h"

#include "core/error.h"
#include "core/rfc_binding.h"
#include "tests/support/fault_sweep.h"

#include <gtest/gtest.h>

namespace {

// By position: the record, the name, the text.
TEST(ElementFaultTest, ElementCreation) {
  SweepFaults(RecordSweep<Element>("element made apart",
                                   [] { return ElementCreateWithText("E", 1, 0, kRfcTypeChar, 0, "Text"); },
                                   ElementDestroy, {kErrorElementCreate, kErrorElementCreate, kErrorElementCreate}));
}

} // namespace
