// Zero-filled blocks, the release of null, the owners and the fault-injection seam.
#include "core/allocator.h"

#include "core/error.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Allocator, BlocksAreZeroFilledEvenWhenReused) {
  // Dirty a block and hand it back, so that the next one of the same size is
  // likely the same memory: it must still come back zeroed.
  constexpr size_t kSize = 4096;
  auto *dirty = static_cast<unsigned char *>(AllocatorAlloc(kSize));
  ASSERT_NE(dirty, nullptr);
  std::memset(dirty, 0xAB, kSize);
  AllocatorFree(dirty);
  auto *block = static_cast<unsigned char *>(AllocatorAlloc(kSize));
  ASSERT_NE(block, nullptr);
  for (size_t i = 0; i < kSize; ++i)
    ASSERT_EQ(block[i], 0) << "byte " << i;
  AllocatorFree(block);
}

TEST(Allocator, LiveBlocksCountAllocationsAndCopies) {
  long start = AllocatorLiveBlocks();
  void *block = AllocatorAlloc(8);
  char *copy = AllocatorDuplicate("text");
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "text");
  EXPECT_EQ(AllocatorLiveBlocks(), start + 2);
  AllocatorFree(block);
  AllocatorFree(copy);
  EXPECT_EQ(AllocatorLiveBlocks(), start);
}

TEST(Allocator, ReleasingNullRecordsTheCodeAndNothingElse) {
  ErrorSet(0);
  long start = AllocatorLiveBlocks();
  AllocatorFree(nullptr);
  EXPECT_EQ(ErrorGetLast(), kErrorAllocatorNullFree);
  EXPECT_EQ(AllocatorLiveBlocks(), start);
}

// The owners release what they hold on the way out, and an empty one (a
// reading that gave nothing) leaves no null-release code behind.
TEST(Allocator, OwnersReleaseHeldBlocksAndIgnoreNull) {
  ErrorSet(0);
  long start = AllocatorLiveBlocks();
  {
    AllocatorText text(AllocatorDuplicate("text"));
    AllocatorPtr<int> record(static_cast<int *>(AllocatorAlloc(sizeof(int))));
    AllocatorText nothing;
    EXPECT_EQ(AllocatorLiveBlocks(), start + 2);
  }
  EXPECT_EQ(AllocatorLiveBlocks(), start);
  AllocatorFreeOptional(AllocatorDuplicate("field"));
  AllocatorFreeOptional(nullptr);
  EXPECT_EQ(AllocatorLiveBlocks(), start);
  EXPECT_EQ(ErrorGetLast(), 0u);
}

TEST(AllocatorSeam, FailAtFailsTheNthAllocationOnce) {
  ErrorSet(0);
  AllocatorFailAt(3);
  void *first = AllocatorAlloc(1);
  char *second = AllocatorDuplicate("x");
  EXPECT_EQ(ErrorGetLast(), 0u);
  void *third = AllocatorAlloc(1);
  void *fourth = AllocatorAlloc(1);
  EXPECT_NE(first, nullptr);
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(third, nullptr);
  EXPECT_EQ(ErrorGetLast(), kErrorAllocatorAlloc);
  EXPECT_NE(fourth, nullptr) << "the failure happens once";
  AllocatorFree(first);
  AllocatorFree(second);
  AllocatorFree(fourth);
}

TEST(AllocatorSeam, DuplicateFailsWithoutRecordingACode) {
  ErrorSet(0);
  long start = AllocatorLiveBlocks();
  AllocatorFailAt(1);
  EXPECT_EQ(AllocatorDuplicate("x"), nullptr);
  EXPECT_EQ(ErrorGetLast(), 0u);
  EXPECT_EQ(AllocatorLiveBlocks(), start);
}

TEST(AllocatorSeam, FailFromKeepsFailingUntilSwitchedOff) {
  AllocatorFailFrom(2);
  void *first = AllocatorAlloc(1);
  EXPECT_NE(first, nullptr);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(AllocatorAlloc(1), nullptr);
  AllocatorFailAt(0);
  void *after = AllocatorAlloc(1);
  EXPECT_NE(after, nullptr);
  AllocatorFree(first);
  AllocatorFree(after);
}

TEST(AllocatorSeam, ZeroSwitchesAPendingFailureOff) {
  AllocatorFailAt(1);
  AllocatorFailAt(0);
  void *block = AllocatorAlloc(1);
  EXPECT_NE(block, nullptr);
  AllocatorFree(block);
}

} // namespace
