// The last-error store and the trace lines.
#include "core/error.h"

#include "core/linked_list.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Runs action with stderr captured and returns what it wrote.
template <typename Action> std::string stderrOf(Action action) {
  // Redirects stderr so that trace output can be compared as text instead of being printed.
  CaptureStderr();
  action();
  return GetCapturedStderr();
}

// Leaves the trace off after each test, whatever the test switched.
class ErrorTest : public testing::Test {
protected:
  void TearDown() override {
    // Switches the trace off inside stderrOf, so the "<Trace off>" line it may print is captured
    // and not shown.
    stderrOf([] { ErrorSetTrace(0); });
  }
};

TEST_F(ErrorTest, TraceOffStoresSilently) {
  // With the trace off, ErrorSet writes nothing but still stores the code.
  EXPECT_EQ(stderrOf([] { ErrorSet(kErrorSessionArgument); }), "");
  EXPECT_EQ(ErrorGetLast(), kErrorSessionArgument);
}

TEST_F(ErrorTest, TraceSwitchWritesItsOwnLines) {
  // Switching on writes "<Trace on>" and switching off writes "<Trace off>", each with a newline.
  EXPECT_EQ(stderrOf([] { ErrorSetTrace(1); }), "<Trace on>\n");
  EXPECT_EQ(stderrOf([] { ErrorSetTrace(0); }), "<Trace off>\n");
  // Any other value is stored without a word and leaves the trace off.
  EXPECT_EQ(stderrOf([] { ErrorSetTrace(2); }), "");
  EXPECT_EQ(stderrOf([] { ErrorSet(kErrorFunctionArgument); }), "");
  EXPECT_EQ(stderrOf([] { ErrorSetTrace(-1); }), "");
  EXPECT_EQ(stderrOf([] { ErrorSet(kErrorFunctionArgument); }), "");
}

// Pairs a code with the exact trace line ErrorSet must write for it.
struct TraceCase {
  ErrorCode code;
  const char *line;
};

// Every module number in use, plus codes outside the usual ranges.
const TraceCase kTraceCases[] = {
    {0x00000001, "> Trace: Error in Module NO, Error Code 0001.\n"},
    {kErrorAllocatorAlloc, "> Trace: Error in Module Allocator, Error Code 0002.\n"},
    {kErrorDataTableNotFound, "> Trace: Error in Module DataTable, Error Code 0003.\n"},
    {kErrorExtractorArgument, "> Trace: Error in Module Extractor, Error Code 0005.\n"},
    {kErrorFunctionRemote, "> Trace: Error in Module Function, Error Code 0006.\n"},
    {0x00050001, "> Trace: Error in Module HashTable, Error Code 0001.\n"},
    {kErrorLinkedListCreate, "> Trace: Error in Module LinkedList, Error Code 0001.\n"},
    {kErrorParameterNotFound, "> Trace: Error in Module Parameter, Error Code 0003.\n"},
    {0x00080006, "> Trace: Error in Module RFC, Error Code 0006.\n"},
    {kErrorUtilNotFound, "> Trace: Error in Module Util, Error Code 0003.\n"},
    {kErrorSessionArgument, "> Trace: Error in Module Session, Error Code 0005.\n"},
    {kErrorStringAlloc, "> Trace: Error in Module String, Error Code 0002.\n"},
    {kErrorStructureCreate, "> Trace: Error in Module Structure, Error Code 0001.\n"},
    {kErrorElementArgument, "> Trace: Error in Module Element, Error Code 0005.\n"},
    {kErrorTableNotFound, "> Trace: Error in Module Table, Error Code 0003.\n"},
    {kErrorDataChunksCreate, "> Trace: Error in Module DataChunks, Error Code 0001.\n"},
    {kErrorDictionaryCacheRemote, "> Trace: Error in Module DictionaryCache, Error Code 0006.\n"},
    {kErrorConversionArgument, "> Trace: Error in Module Conversion, Error Code 0005.\n"},
    {0x0001ABCD, "> Trace: Error in Module Allocator, Error Code abcd.\n"},
    {0x00120001, "> Trace: Error in Module Unknown, Error Code 0001.\n"},
    {0xFFFF0007, "> Trace: Error in Module Unknown, Error Code 0007.\n"},
};

TEST_F(ErrorTest, TraceLineNamesModuleAndReason) {
  // Turns the trace on and swallows its own "<Trace on>" line, so each capture below holds only
  // that code's line.
  stderrOf([] { ErrorSetTrace(1); });
  for (const TraceCase &c : kTraceCases) {
    SCOPED_TRACE(c.line);
    // The module name comes from the code's high 16 bits and the reason is four lowercase hex
    // digits from its low 16 bits. For example, 0x0001ABCD gives "Allocator" and "abcd". Module
    // numbers 0x12 and 0xFFFF print as "Unknown".
    EXPECT_EQ(stderrOf([&] { ErrorSet(c.code); }), c.line);
    // Tracing does not change what is stored: the last error is still the code that was set.
    EXPECT_EQ(ErrorGetLast(), c.code);
  }
}

TEST_F(ErrorTest, SuccessLeavesTheLastFailureInPlace) {
  // Stores a failure, then runs successful list operations that must not overwrite it.
  ErrorSet(kErrorTableArgument);
  LinkedList *list = LinkedListCreate();
  ASSERT_NE(list, nullptr);
  LinkedListPrepend(list, nullptr);
  EXPECT_EQ(LinkedListCount(list), 1);
  LinkedListDestroy(list, nullptr);
  // The code stored before the list operations is still the last error.
  EXPECT_EQ(ErrorGetLast(), kErrorTableArgument);
}

TEST_F(ErrorTest, MakeComposesModuleAndReason) {
  // The module goes in the high 16 bits and the reason in the low 16. Session 0x0A with reason 7
  // gives 0x000A0007, and Conversion 0x11 with reason 5 gives 0x00110005.
  EXPECT_EQ(ErrorMake(kModuleSession, kReasonNotConnected), 0x000A0007u);
  EXPECT_EQ(ErrorMake(kModuleConversion, kReasonArgument), 0x00110005u);
}

// Stored codes and traces are read by their numbers, so every name must keep
// the number it is documented with.
TEST_F(ErrorTest, NamedCodesKeepTheirNumbers) {
  // Each pair is a named code and the number it must keep.
  const std::pair<ErrorCode, ErrorCode> kNamed[] = {
    {kErrorAllocatorAlloc,              0x00010002},
    {kErrorAllocatorNullFree,           0x00010004},
    {kErrorDataTableCreate,             0x00020001},
    {kErrorDataTableAlloc,              0x00020002},
    {kErrorDataTableNotFound,           0x00020003},
    {kErrorDataTableArgument,           0x00020005},
    {kErrorDataTableRemote,             0x00020006},
    {kErrorDataTableNotConnected,       0x00020007},
    {kErrorExtractorArgument,           0x00030005},
    {kErrorFunctionCreate,              0x00040001},
    {kErrorFunctionAlloc,               0x00040002},
    {kErrorFunctionNotFound,            0x00040003},
    {kErrorFunctionArgument,            0x00040005},
    {kErrorFunctionRemote,              0x00040006},
    {kErrorFunctionNotConnected,        0x00040007},
    {kErrorLinkedListCreate,            0x00060001},
    {kErrorLinkedListAlloc,             0x00060002},
    {kErrorLinkedListArgument,          0x00060005},
    {kErrorParameterCreate,             0x00070001},
    {kErrorParameterNotFound,           0x00070003},
    {kErrorParameterArgument,           0x00070005},
    {kErrorUtilNotFound,                0x00090003},
    {kErrorSessionCreate,               0x000A0001},
    {kErrorSessionAlloc,                0x000A0002},
    {kErrorSessionArgument,             0x000A0005},
    {kErrorSessionRemote,               0x000A0006},
    {kErrorSessionNotConnected,         0x000A0007},
    {kErrorStringAlloc,                 0x000B0002},
    {kErrorStructureCreate,             0x000C0001},
    {kErrorStructureAlloc,              0x000C0002},
    {kErrorStructureArgument,           0x000C0005},
    {kErrorElementCreate,               0x000D0001},
    {kErrorElementArgument,             0x000D0005},
    {kErrorTableCreate,                 0x000E0001},
    {kErrorTableAlloc,                  0x000E0002},
    {kErrorTableNotFound,               0x000E0003},
    {kErrorTableArgument,               0x000E0005},
    {kErrorDataChunksCreate,            0x000F0001},
    {kErrorDictionaryCacheArgument,     0x00100005},
    {kErrorDictionaryCacheRemote,       0x00100006},
    {kErrorDictionaryCacheNotConnected, 0x00100007},
    {kErrorConversionArgument,          0x00110005},
  };
  // On a mismatch, the expected number is printed in hex so it can be matched against the table.
  for (const auto &[code, number] : kNamed)
    EXPECT_EQ(code, number) << std::hex << "0x" << number;
}

} // namespace
