// The last-error store and the trace lines.
#include "core/error.h"

#include "core/linked_list.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Runs action with stderr captured and returns what it wrote.
template <typename Action> std::string stderrOf(Action action) {
  CaptureStderr();
  action();
  return GetCapturedStderr();
}

// Leaves the trace off after each test, whatever the test switched.
class ErrorTest : public testing::Test {
protected:
  void TearDown() override {
    stderrOf([] { ErrorSetTrace(0); });
  }
};

TEST_F(ErrorTest, TraceOffStoresSilently) {
  EXPECT_EQ(stderrOf([] { ErrorSet(0x000A0005); }), "");
  EXPECT_EQ(ErrorGetLast(), 0x000A0005u);
}

TEST_F(ErrorTest, TraceSwitchWritesItsOwnLines) {
  EXPECT_EQ(stderrOf([] { ErrorSetTrace(1); }), "<Trace on>\n");
  EXPECT_EQ(stderrOf([] { ErrorSetTrace(0); }), "<Trace off>\n");
  // Any other value is stored without a word and leaves the trace off.
  EXPECT_EQ(stderrOf([] { ErrorSetTrace(2); }), "");
  EXPECT_EQ(stderrOf([] { ErrorSet(0x00040005); }), "");
  EXPECT_EQ(stderrOf([] { ErrorSetTrace(-1); }), "");
  EXPECT_EQ(stderrOf([] { ErrorSet(0x00040005); }), "");
}

struct TraceCase {
  ErrorCode code;
  const char *line;
};

// Every module number in use, plus codes outside the usual ranges.
const TraceCase kTraceCases[] = {
    {0x00000001, "> Trace: Error in Module NO, Error Code 0001.\n"},
    {0x00010002, "> Trace: Error in Module Allocator, Error Code 0002.\n"},
    {0x00020003, "> Trace: Error in Module DataTable, Error Code 0003.\n"},
    {0x00030005, "> Trace: Error in Module Extractor, Error Code 0005.\n"},
    {0x00040006, "> Trace: Error in Module Function, Error Code 0006.\n"},
    {0x00050001, "> Trace: Error in Module HashTable, Error Code 0001.\n"},
    {0x00060001, "> Trace: Error in Module LinkedList, Error Code 0001.\n"},
    {0x00070003, "> Trace: Error in Module Parameter, Error Code 0003.\n"},
    {0x00080006, "> Trace: Error in Module RFC, Error Code 0006.\n"},
    {0x00090003, "> Trace: Error in Module Util, Error Code 0003.\n"},
    {0x000A0005, "> Trace: Error in Module Session, Error Code 0005.\n"},
    {0x000B0002, "> Trace: Error in Module String, Error Code 0002.\n"},
    {0x000C0001, "> Trace: Error in Module Structure, Error Code 0001.\n"},
    {0x000D0005, "> Trace: Error in Module Element, Error Code 0005.\n"},
    {0x000E0003, "> Trace: Error in Module Table, Error Code 0003.\n"},
    {0x000F0001, "> Trace: Error in Module DataChunks, Error Code 0001.\n"},
    {0x00100006, "> Trace: Error in Module DictionaryCache, Error Code 0006.\n"},
    {0x00110005, "> Trace: Error in Module Conversion, Error Code 0005.\n"},
    {0x0001ABCD, "> Trace: Error in Module Allocator, Error Code abcd.\n"},
    {0x00120001, "> Trace: Error in Module Unknown, Error Code 0001.\n"},
    {0xFFFF0007, "> Trace: Error in Module Unknown, Error Code 0007.\n"},
};

TEST_F(ErrorTest, TraceLineNamesModuleAndReason) {
  stderrOf([] { ErrorSetTrace(1); });
  for (const TraceCase &c : kTraceCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(stderrOf([&] { ErrorSet(c.code); }), c.line);
    EXPECT_EQ(ErrorGetLast(), c.code);
  }
}

TEST_F(ErrorTest, SuccessLeavesTheLastFailureInPlace) {
  ErrorSet(0x000E0005);
  LinkedList *list = LinkedListCreate();
  ASSERT_NE(list, nullptr);
  LinkedListPrepend(list, nullptr);
  EXPECT_EQ(LinkedListCount(list), 1);
  LinkedListDestroy(list, nullptr);
  EXPECT_EQ(ErrorGetLast(), 0x000E0005u);
}

TEST_F(ErrorTest, MakeComposesModuleAndReason) {
  EXPECT_EQ(ErrorMake(kModuleSession, kReasonNotConnected), 0x000A0007u);
  EXPECT_EQ(ErrorMake(kModuleConversion, kReasonArgument), 0x00110005u);
}

} // namespace
