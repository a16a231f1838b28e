// Calling function modules built by hand against the embedded simulated
// system: one exchange and two halves, exports reset at the start, tables
// both ways, failures in the session's message, refusals before the call.
#include "function/call.h"

#include "dictionary/dictionary_cache.h"
#include "tests/support/logged_on_session.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// STFC_CONNECTION as its interface stands in R/3 (SYST-LISEL: 255 bytes).
Function *StfcConnection(bool withImport = true) {
  // The name is in lower case here, yet the tests count the call as STFC_CONNECTION, so it reaches
  // the system in capitals.
  Function *function = FunctionCreate("stfc_connection");
  // Without REQUTEXT the call has no import parameters, which the end-mark test relies on.
  if (withImport)
    FunctionAddNewImport(function, "REQUTEXT", 255, kRfcTypeChar);
  FunctionAddNewExport(function, "ECHOTEXT", 255, kRfcTypeChar);
  FunctionAddNewExport(function, "RESPTEXT", 255, kRfcTypeChar);
  return function;
}

// A structured parameter laid out by structure.
Parameter *Structured(const char *name, Structure *structure) {
  // The parameter takes its length and type handle from structure; ParameterReset runs only after
  // structure is attached, so it works on the structured layout.
  Parameter *parameter = ParameterCreate(name, structure->length, structure->typeHandle, nullptr);
  parameter->structure = structure;
  ParameterReset(parameter);
  return parameter;
}

// session_ comes from LoggedOnTest; Value reads an export back as a std::string, so tests can
// compare with plain literals.
class CallTest : public LoggedOnTest {
protected:
  std::string Value(Function *function, const char *export_) {
    return Text(ParameterGetText(FunctionFindExport(function, export_)));
  }
};

TEST_F(CallTest, StfcConnectionEchoesTheText) {
  Function *function = StfcConnection();
  ParameterSetText(FunctionFindImport(function, "REQUTEXT"), "Hello, R/3");
  // On failure the session's message is printed, which carries the system's key and text.
  ASSERT_EQ(FunctionCall(session_, function), 0) << session_->message;
  EXPECT_STREQ(session_->message, "");
  EXPECT_EQ(Value(function, "ECHOTEXT"), "Hello, R/3");
  // rfind(prefix, 0) == 0 tests that RESPTEXT starts with the release text.
  EXPECT_EQ(Value(function, "RESPTEXT").rfind("SAP R/3 Rel. 46C", 0), 0u) << Value(function, "RESPTEXT");
  // Counts start over in TestSystemUse, so exactly this test's calls are seen here.
  EXPECT_EQ(TestSystemCallCount("STFC_CONNECTION"), 1);
  // The connection check costs one RFCPING per call.
  EXPECT_EQ(TestSystemCallCount("RFCPING"), 1);
  FunctionDestroy(function);
}

TEST_F(CallTest, AFunctionWithoutImportsSendsOnlyTheEndMark) {
  Function *function = StfcConnection(false);
  ASSERT_EQ(FunctionCall(session_, function), 0) << session_->message;
  EXPECT_EQ(Value(function, "ECHOTEXT"), "");
  FunctionDestroy(function);
}

TEST_F(CallTest, EveryFieldTypeBuiltByHand) {
  // Null when the dictionary lookup fails; the assertion stops the test before the structure is
  // dereferenced.
  Structure *rfctest = DictionaryCacheGet(session_, "ZALLTYPES");
  ASSERT_NE(rfctest, nullptr);
  Function *function = FunctionCreate("Z_VORTEL_ALL_TYPES");
  // The Add functions return 1 when the parameter was added.
  ASSERT_EQ(FunctionAddImport(function, Structured("IMPORTSTRUCT", rfctest)), 1);
  ASSERT_EQ(FunctionAddExport(function, Structured("ECHOSTRUCT", rfctest)), 1);
  ASSERT_EQ(FunctionAddNewExport(function, "RESPTEXT", 255, kRfcTypeChar), 1);
  ASSERT_EQ(FunctionAddTable(function, TableCreateForStructure(session_, "RFCTABLE", "ZALLTYPES")), 1);
  ExerciseAllTypes(session_, function);
  FunctionDestroy(function);
}

TEST_F(CallTest, ExportsStartEveryCallWithTheirInitialValue) {
  Function *function = StfcConnection();
  // NOTSENT is not in the reply: it reads as its initial value afterwards.
  ASSERT_EQ(FunctionAddNewExport(function, "NOTSENT", 4, kRfcTypeNumText), 1);
  ParameterSetText(FunctionFindExport(function, "NOTSENT"), "1234");
  ParameterSetText(FunctionFindExport(function, "ECHOTEXT"), "left from before");
  ASSERT_EQ(FunctionCall(session_, function), 0) << session_->message;
  // A 4-character numeric text field's initial value is "0000", not blanks: the "1234" set before
  // the call is gone.
  EXPECT_EQ(Value(function, "NOTSENT"), "0000");
  // REQUTEXT was never set, so the echo is empty and "left from before" does not survive the
  // reset.
  EXPECT_EQ(Value(function, "ECHOTEXT"), "");
  FunctionDestroy(function);
}

TEST_F(CallTest, AFailedCallLeavesKeyAndMessageInTheSession) {
  Function *raise = FunctionCreate("Z_RAISE_EXCEPTION");
  FunctionAddNewImport(raise, "EXCEPTION", 30, kRfcTypeChar);
  FunctionAddNewImport(raise, "MESSAGE", 255, kRfcTypeChar);
  ParameterSetText(FunctionFindImport(raise, "EXCEPTION"), "OTHER");
  ParameterSetText(FunctionFindImport(raise, "MESSAGE"), "Nothing to raise it for");
  EXPECT_NE(FunctionCall(session_, raise), 0);
  // The message holds the exception key, a newline, then the text: "OTHER\nNothing to raise it
  // for".
  EXPECT_STREQ(session_->message, "OTHER\nNothing to raise it for");

  Function *unknown = FunctionCreate("Z_NOT_THERE");
  EXPECT_NE(FunctionCall(session_, unknown), 0);
  RfcErrorRecord error{};
  RfcLastErrorEx(&error);
  // For a module the system does not know, the message is built the same way from the library's
  // last error record.
  EXPECT_EQ(std::string(session_->message), std::string(error.key) + "\n" + error.message);
  EXPECT_NE(std::string(session_->message).find("Z_NOT_THERE"), std::string::npos) << session_->message;

  // The next successful call leaves no text.
  Function *connection = StfcConnection();
  ASSERT_EQ(FunctionCall(session_, connection), 0);
  EXPECT_STREQ(session_->message, "");
  for (Function *function : {raise, unknown, connection})
    FunctionDestroy(function);
}

TEST_F(CallTest, NoCallWithoutConnection) {
  Function *function = StfcConnection();
  // A session that never logged on has no connection handle.
  Session *never = SessionCreate("NEVER");
  ErrorSet(0);
  EXPECT_EQ(FunctionCall(never, function), 1);
  EXPECT_EQ(ErrorGetLast(), kErrorFunctionNotConnected);
  EXPECT_EQ(FunctionSend(never, function), 1);
  EXPECT_EQ(ErrorGetLast(), kErrorFunctionNotConnected);
  // The refusal comes before any library call, so the message stays empty.
  EXPECT_STREQ(never->message, "");
  SessionDestroy(never);

  // GTEST_SKIP returns from the test, so the function is destroyed first.
  if (TestSystemIsServed()) {
    FunctionDestroy(function);
    GTEST_SKIP() << kTestSystemNoDrop;
  }
  // With the connection broken from the system's side, the connection check refuses the call and
  // STFC_CONNECTION never reaches the system.
  TestSystemDropConnection(session_->rfcHandle);
  ErrorSet(0);
  EXPECT_EQ(FunctionCall(session_, function), 1);
  EXPECT_EQ(ErrorGetLast(), kErrorFunctionNotConnected);
  EXPECT_EQ(TestSystemCallCount("STFC_CONNECTION"), 0);
  FunctionDestroy(function);
}

TEST_F(CallTest, MissingArgumentsAndListsAreRefused) {
  Function *function = StfcConnection();
  ErrorSet(0);
  // A null argument gives kErrorFunctionArgument rather than the not-connected code.
  EXPECT_EQ(FunctionCall(nullptr, function), 1);
  EXPECT_EQ(ErrorGetLast(), kErrorFunctionArgument);
  ErrorSet(0);
  EXPECT_EQ(FunctionCall(session_, nullptr), 1);
  EXPECT_EQ(ErrorGetLast(), kErrorFunctionArgument);
  // Each operation needs the lists it hands to the library, and only those.
  struct Case {
    // Pointer to member: each case nulls one of the three lists in turn.
    LinkedList *Function::*list;
    int call, send, receive; // 1 = refused
  };
  // Imports are needed by call and send, exports by call and receive, tables by all three.
  const Case cases[] = {
      {&Function::imports, 1, 1, 0},
      {&Function::exports, 1, 0, 1},
      {&Function::tables, 1, 1, 1},
  };
  for (const Case &c : cases) {
    // The list is put back afterwards so the next case and FunctionDestroy see the original.
    LinkedList *kept = function->*c.list;
    function->*c.list = nullptr;
    ErrorSet(0);
    EXPECT_EQ(FunctionCall(session_, function) == 1 && ErrorGetLast() == kErrorFunctionArgument, c.call == 1);
    ErrorSet(0);
    // Only the exports case is accepted here, leaving a call in flight.
    int sent = FunctionSend(session_, function);
    EXPECT_EQ(sent == 1 && ErrorGetLast() == kErrorFunctionArgument, c.send == 1);
    ErrorSet(0);
    // A receive that would be accepted is not tried, since only the exports case has sent a call
    // to answer.
    if (c.receive == 1) {
      EXPECT_EQ(FunctionReceive(session_, function), 1);
      EXPECT_EQ(ErrorGetLast(), kErrorFunctionArgument);
    }
    function->*c.list = kept;
    // Taking that answer keeps the connection in step for the next case and the final count.
    if (sent == 0) { // take the answer of the call sent without exports
      EXPECT_EQ(FunctionReceive(session_, function), 0) << session_->message;
    }
  }
  // Only the call sent without exports reached R/3.
  EXPECT_EQ(TestSystemCallCount("STFC_CONNECTION"), 1);
  FunctionDestroy(function);
}

TEST_F(CallTest, SendThenReceive) {
  Function *function = StfcConnection();
  ParameterSetText(FunctionFindImport(function, "REQUTEXT"), "two halves");
  ParameterSetText(FunctionFindExport(function, "ECHOTEXT"), "untouched");
  // Exports are only written when the answer is received, so ECHOTEXT still reads "untouched".
  ASSERT_EQ(FunctionSend(session_, function), 0) << session_->message;
  EXPECT_EQ(Value(function, "ECHOTEXT"), "untouched");
  ASSERT_EQ(FunctionReceive(session_, function), 0) << session_->message;
  EXPECT_EQ(Value(function, "ECHOTEXT"), "two halves");
  EXPECT_EQ(TestSystemCallCount("STFC_CONNECTION"), 1);
  FunctionDestroy(function);
}

TEST_F(CallTest, ReceiveWithoutHandleLeavesTheMessage) {
  Function *function = StfcConnection();
  Session *never = SessionCreate("NEVER");
  // Seeded so the test can show a refused receive leaves the message alone.
  SessionCopyMessage(never->message, "kept");
  ErrorSet(0);
  EXPECT_EQ(FunctionReceive(never, function), 1);
  EXPECT_EQ(ErrorGetLast(), kErrorFunctionNotConnected);
  EXPECT_STREQ(never->message, "kept");
  ErrorSet(0);
  EXPECT_EQ(FunctionReceive(nullptr, function), 1);
  EXPECT_EQ(ErrorGetLast(), kErrorFunctionArgument);
  SessionDestroy(never);
  FunctionDestroy(function);
}

TEST_F(CallTest, ListsThatCannotBeAllocatedStopTheCallBeforeTheLibrary) {
  Function *function = StfcConnection();
  // The three lists are the only allocations of a call.
  for (long n = 1; n <= 3; ++n) {
    ErrorSet(0);
    // Fails the nth allocation once: n = 1, 2, 3 hits each list in turn.
    AllocatorFailAt(n);
    EXPECT_EQ(FunctionCall(session_, function), 1) << n;
    // Switches off a failure the call may not have reached, so later allocations succeed.
    AllocatorFailAt(0);
    EXPECT_EQ(ErrorGetLast(), kErrorFunctionAlloc) << n;
  }
  // No failed attempt reached the system.
  EXPECT_EQ(TestSystemCallCount("STFC_CONNECTION"), 0);
  // After the failed attempts the same function still calls through.
  ASSERT_EQ(FunctionCall(session_, function), 0);
  FunctionDestroy(function);
}

} // namespace
