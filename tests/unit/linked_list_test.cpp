// LinkedList: order, the one shared cursor, release and the failure codes
// under exhausted memory.
#include "core/linked_list.h"

#include "core/allocator.h"
#include "core/error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Mutable arrays let each item pass as the list's void pointer; tests compare items by address and
// the walk turns them back into text.
char a[] = "A", b[] = "B", c[] = "C", d[] = "D";

// Walks the list from a rewind, as every walker of the library does.
std::string walk(LinkedList *list) {
  std::string items;
  // The list keeps one cursor for every walk, so without this rewind the walk would start wherever
  // an earlier walk stopped.
  LinkedListRewind(list);
  // The loop stops at the first null item, so a null stored in the list ends the walk early: A,
  // null, B walks as "A".
  while (void *item = LinkedListNext(list))
    items += static_cast<const char *>(item);
  return items;
}

// A list and a leak check around each test.
class LinkedListTest : public testing::Test {
protected:
  void SetUp() override {
    // The count is taken before the list exists, so TearDown sees a difference if a test leaves
    // any block allocated after its list is destroyed.
    start_ = AllocatorLiveBlocks();
    list_ = LinkedListCreate();
    ASSERT_NE(list_, nullptr);
  }
  void TearDown() override {
    // Tests that destroy the list themselves set list_ to null, which keeps it from being
    // destroyed twice.
    if (list_)
      LinkedListDestroy(list_, nullptr);
    EXPECT_EQ(AllocatorLiveBlocks(), start_);
  }
  LinkedList *list_ = nullptr;
  long start_ = 0;
};

TEST_F(LinkedListTest, NewListIsEmpty) {
  // The sentinel code is set first; finding it unchanged afterwards shows that count and first on
  // an empty list record no error, unlike the null list in LinkedListNull.
  ErrorSet(0x00990099);
  EXPECT_EQ(LinkedListCount(list_), 0);
  EXPECT_EQ(LinkedListFirst(list_), nullptr);
  EXPECT_EQ(ErrorGetLast(), 0x00990099u) << "an empty list is no error";
  LinkedListRewind(list_);
  EXPECT_EQ(LinkedListNext(list_), nullptr);
}

TEST_F(LinkedListTest, PrependGivesNewestFirstAppendInsertionOrder) {
  // On success an add returns the list it was given; after a failed node allocation it returns
  // null instead.
  for (char *item : {a, b, c})
    ASSERT_EQ(LinkedListPrepend(list_, item), list_);
  EXPECT_EQ(walk(list_), "CBA");
  EXPECT_EQ(LinkedListCount(list_), 3);
  EXPECT_EQ(LinkedListFirst(list_), c);

  LinkedList *appended = LinkedListCreate();
  for (char *item : {a, b, c})
    ASSERT_EQ(LinkedListAppend(appended, item), appended);
  EXPECT_EQ(walk(appended), "ABC");
  LinkedListDestroy(appended, nullptr);
}

TEST_F(LinkedListTest, FirstDoesNotMoveTheCursor) {
  LinkedListAppend(list_, a);
  LinkedListAppend(list_, b);
  LinkedListRewind(list_);
  EXPECT_EQ(LinkedListNext(list_), a);
  EXPECT_EQ(LinkedListFirst(list_), a);
  EXPECT_EQ(LinkedListNext(list_), b);
}

TEST_F(LinkedListTest, CursorIsSharedByEveryWalk) {
  for (char *item : {a, b, c})
    LinkedListAppend(list_, item);
  LinkedListRewind(list_);
  EXPECT_EQ(LinkedListNext(list_), a);
  // An inner walk to the end leaves the outer one at the end too.
  EXPECT_EQ(walk(list_), "ABC");
  EXPECT_EQ(LinkedListNext(list_), nullptr);
}

TEST_F(LinkedListTest, AddingDuringAWalk) {
  LinkedListAppend(list_, a);
  LinkedListAppend(list_, b);
  LinkedListRewind(list_);
  EXPECT_EQ(LinkedListNext(list_), a);
  LinkedListAppend(list_, c); // before the end: still reached
  LinkedListPrepend(list_, d); // behind the cursor: not reached
  EXPECT_EQ(LinkedListNext(list_), b);
  EXPECT_EQ(LinkedListNext(list_), c);
  EXPECT_EQ(LinkedListNext(list_), nullptr);
  LinkedListAppend(list_, a); // after the end: the walk stays ended
  EXPECT_EQ(LinkedListNext(list_), nullptr);
  // A fresh walk shows d at the head and both later appends at the tail: D, then A, B, C, then A.
  EXPECT_EQ(walk(list_), "DABCA");
}

TEST_F(LinkedListTest, AppendReachedWhenTheCursorStandsOnTheLastNode) {
  LinkedListAppend(list_, a);
  LinkedListRewind(list_);
  // b is appended after the rewind, while the cursor is on the only node, and the walk still
  // reaches it next.
  LinkedListAppend(list_, b);
  EXPECT_EQ(LinkedListNext(list_), a);
  EXPECT_EQ(LinkedListNext(list_), b);
}

TEST_F(LinkedListTest, RemoveFirst) {
  // Removing from an empty list yields null and leaves the count at zero.
  EXPECT_EQ(LinkedListRemoveFirst(list_), nullptr);
  EXPECT_EQ(LinkedListCount(list_), 0);
  for (char *item : {a, b, c})
    LinkedListAppend(list_, item);
  EXPECT_EQ(LinkedListRemoveFirst(list_), a);
  EXPECT_EQ(LinkedListCount(list_), 2);
  EXPECT_EQ(walk(list_), "BC");
}

// Removing the node under the cursor moves the cursor on to the next node,
// so the walk neither reads released memory nor loses its place.
TEST_F(LinkedListTest, RemoveFirstUnderTheCursorMovesItOn) {
  for (char *item : {a, b, c})
    LinkedListAppend(list_, item);
  LinkedListRewind(list_);
  EXPECT_EQ(LinkedListRemoveFirst(list_), a);
  EXPECT_EQ(LinkedListNext(list_), b);
  EXPECT_EQ(LinkedListRemoveFirst(list_), b); // cursor is on c: unaffected
  EXPECT_EQ(LinkedListNext(list_), c);
  EXPECT_EQ(LinkedListNext(list_), nullptr);
}

TEST_F(LinkedListTest, NullItemEndsAWalkEarly) {
  LinkedListAppend(list_, a);
  // A null item is still a node: the count is 3, yet the walk ends after "A".
  LinkedListAppend(list_, nullptr);
  LinkedListAppend(list_, b);
  EXPECT_EQ(LinkedListCount(list_), 3);
  EXPECT_EQ(walk(list_), "A");
}

std::vector<std::string> destroyed;
// Records each item's text in the order destroy hands it back.
void recordDestroy(void *item) { destroyed.push_back(static_cast<const char *>(item)); }

TEST_F(LinkedListTest, DestroyCallsBackHeadFirst) {
  for (char *item : {a, b, c})
    LinkedListPrepend(list_, item);
  destroyed.clear();
  // Prepending A, B, C leaves C at the head, so the C, B, A call order shows destroy goes head
  // first; it returns 1 here.
  EXPECT_EQ(LinkedListDestroy(list_, recordDestroy), 1);
  list_ = nullptr;
  EXPECT_EQ(destroyed, (std::vector<std::string>{"C", "B", "A"}));
}

TEST_F(LinkedListTest, DestroyWithoutCallbackLeavesTheItems) {
  // This item comes from the allocator and is freed at the end, so the leak check in TearDown
  // still balances.
  char *owned = AllocatorDuplicate("item");
  LinkedListAppend(list_, owned);
  LinkedListDestroy(list_, nullptr);
  list_ = nullptr;
  EXPECT_STREQ(owned, "item") << "the item is still the caller's";
  AllocatorFree(owned);
}

TEST(LinkedListNull, CountAndFirstOfNullRecordTheCode) {
  // The code is cleared first, so the later check proves the null-list call itself recorded the
  // argument error.
  ErrorSet(0);
  EXPECT_EQ(LinkedListCount(nullptr), 0);
  EXPECT_EQ(ErrorGetLast(), kErrorLinkedListArgument);
  ErrorSet(0);
  EXPECT_EQ(LinkedListFirst(nullptr), nullptr);
  EXPECT_EQ(ErrorGetLast(), kErrorLinkedListArgument);
}

// Runs action with the trace on and returns the trace lines it caused.
template <typename Action> std::string traceOf(Action action) {
  CaptureStderr();
  // Tracing is on only around the action, so the captured text holds just its lines between the on
  // and off markers.
  ErrorSetTrace(1);
  action();
  ErrorSetTrace(0);
  return GetCapturedStderr();
}

TEST(LinkedListMemory, CreateFailureRecordsAllocatorThenList) {
  long start = AllocatorLiveBlocks();
  // A non-null start value lets the null check prove that create returned null.
  LinkedList *list = reinterpret_cast<LinkedList *>(1);
  std::string trace = traceOf([&] {
    AllocatorFailAt(1);
    list = LinkedListCreate();
  });
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(ErrorGetLast(), kErrorLinkedListCreate);
  EXPECT_EQ(trace, "<Trace on>\n"
                   "> Trace: Error in Module Allocator, Error Code 0002.\n"
                   "> Trace: Error in Module LinkedList, Error Code 0001.\n"
                   "<Trace off>\n");
  // A failed create leaves no block allocated.
  EXPECT_EQ(AllocatorLiveBlocks(), start);
}

TEST_F(LinkedListTest, NodeFailureLeavesTheListUnchanged) {
  LinkedListAppend(list_, a);
  LinkedListAppend(list_, b);
  using Add = LinkedList *(*)(LinkedList *, void *);
  // Both adds share one signature, so one loop checks each against the same allocation failure.
  for (Add add : {LinkedListPrepend, LinkedListAppend}) {
    // result starts as the list, so a null result afterwards shows the add itself returned null.
    LinkedList *result = list_;
    std::string trace = traceOf([&] {
      AllocatorFailAt(1);
      result = add(list_, c);
    });
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(ErrorGetLast(), kErrorLinkedListAlloc);
    EXPECT_EQ(trace, "<Trace on>\n"
                     "> Trace: Error in Module Allocator, Error Code 0002.\n"
                     "> Trace: Error in Module LinkedList, Error Code 0002.\n"
                     "<Trace off>\n");
    // After each failed add the list still holds A then B, so the second pass starts from the same
    // two items.
    EXPECT_EQ(LinkedListCount(list_), 2);
    EXPECT_EQ(walk(list_), "AB");
  }
}

} // namespace
