// Test helpers for the access library against the simulated system
// (tests/support/test_system.h): a session logged on to a system of a
// chosen release, a fresh in-memory one where it is embedded, and the exchange with Z_VORTEL_ALL_TYPES that the call and the
// discovery tests both run (a structured import, a structured export, a
// scalar export and a table that travels both ways).
//
// Owns: the fixture owns its session and destroys it in TearDown; texts
// handed to Text() are released there. Everything else is the caller's.
#ifndef VORTEL_TESTS_SUPPORT_LOGGED_ON_SESSION_H
#define VORTEL_TESTS_SUPPORT_LOGGED_ON_SESSION_H

#include "core/allocator.h"
#include "core/error.h"
#include "core/linked_list.h"
#include "dictionary/table.h"
#include "function/call.h"
#include "function/function.h"
#include "function/structure.h"
#include "session/session.h"
#include "tests/support/test_system.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

constexpr const char *kSimLogon = "CLIENT=800 USER=DEMO PASSWD=welcome";

// Logs session on to the test system; the session's message on failure.
inline std::string SimLogon(Session *session, const std::string &logon = kSimLogon) {
  const std::string connection = TestSystemLogon(logon);
  std::vector<char> text(connection.begin(), connection.end());
  text.push_back('\0');
  return SessionOpen(session, text.data()) == 0 ? std::string() : std::string(session->message);
}

// A session logged on to the test system of release(); every test ends
// with as many live blocks as it started with.
class LoggedOnTest : public ::testing::Test {
protected:
  virtual const char *release() const { return "46C"; }
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(TestSystemUse(release(), &error)) << error;
    live_ = AllocatorLiveBlocks();
    session_ = SessionCreate("TEST");
    ASSERT_NE(session_, nullptr);
    ASSERT_EQ(SimLogon(session_), "");
    TestSystemResetCounts();
  }
  void TearDown() override {
    if (session_)
      SessionDestroy(session_);
    EXPECT_EQ(AllocatorLiveBlocks(), live_);
  }
  // The text of a value or of one element of a structured value ("" for
  // none), released at once.
  static std::string Text(char *text) {
    std::string copy = text ? text : "<null>";
    if (text)
      AllocatorFree(text);
    return copy;
  }
  // Structures read from R/3 stay in the session's dictionary cache even
  // when the operation that read them fails later: they are the cache's, not
  // a leak. A fault sweep counts blocks per run, so it marks the cache before
  // a run and drops what the run read (the newest entries) afterwards.
  void MarkCache() { cacheMark_ = LinkedListCount(session_->dictionaryCache); }
  void RestoreCache() {
    while (LinkedListCount(session_->dictionaryCache) > cacheMark_)
      StructureDestroy(static_cast<Structure *>(LinkedListRemoveFirst(session_->dictionaryCache)));
  }
  // A new connection when a run left the old one unusable (memory that ran
  // out while a reply was read breaks it off, as the stream's place is
  // lost); the old one is closed. The session keeps its dictionary cache,
  // so that what points into it stays valid. For the cleanup of a sweep.
  void Reconnect() {
    if (!SessionIsConnected(session_))
      NewConnection();
  }
  // Closes the connection and opens a new one whatever its state: what the
  // partner keeps for a connection between calls (where RFC_READ_TABLE's
  // blocks ended) goes with the old one. For the cleanup of a sweep whose
  // runs leave such state behind.
  void NewConnection() {
    RfcClose(session_->rfcHandle);
    RfcErrorRecord error{};
    session_->rfcHandle = RfcOpenEx(TestSystemLogon(kSimLogon).c_str(), &error);
    EXPECT_NE(session_->rfcHandle, 0u) << error.message;
  }
  // Whether the session's message tells that memory ran out on either side:
  // in the RFC library (RFC_ERROR_MEMORY), or in the simulated R/3 system,
  // which answers with the system exception SYSTEM_NO_ROLL as R/3 does. A
  // failed remote step records no code of its own then.
  bool NoMemoryEitherSide() const {
    std::string message = session_->message;
    return message.rfind(kRfcKeyMemory, 0) == 0 || message.rfind("SYSTEM_NO_ROLL", 0) == 0;
  }
  Session *session_ = nullptr;
  long live_ = 0;

private:
  int cacheMark_ = 0;
};

// One value of every field type of the structure ZALLTYPES, and how it
// reads back.
struct RfcTestValue {
  const char *field;
  const char *text;
  const char *readBack;
};
inline const std::vector<RfcTestValue> &RfcTestValues() {
  static const std::vector<RfcTestValue> values = {
      {"RFCFLOAT", "1.5", "1.5"},         {"RFCCHAR1", "A", "A"},
      {"RFCINT2", "-12", "-12"},          {"RFCINT1", "200", "200"},
      {"RFCCHAR4", "ABCD", "ABCD"},       {"RFCINT4", "-123456", "-123456"},
      {"RFCHEX3", "0a0B0c", "0A0B0C"},    {"RFCCHAR2", "XY", "XY"},
      {"RFCTIME", "123456", "123456"},    {"RFCDATE", "20240229", "20240229"},
      {"RFCDATA1", "data one", "data one"}, {"RFCDATA2", "data two", "data two"},
      {"RFCNUMC", "42", "0000000042"},    {"RFCPACKED", "-1234.56", "-1234.560000"},
  };
  return values;
}

// Float texts come right-aligned; compare without the leading blanks.
inline std::string TrimLeft(const std::string &text) {
  size_t start = text.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : text.substr(start);
}

// Calls Z_VORTEL_ALL_TYPES through function (built by hand or discovered): every
// field type in IMPORTSTRUCT and in two table rows; the export echoes the
// import, the table comes back with its two rows and the import appended.
inline void ExerciseAllTypes(Session *session, Function *function) {
  Parameter *import = FunctionFindImport(function, "IMPORTSTRUCT");
  Parameter *echo = FunctionFindExport(function, "ECHOSTRUCT");
  Parameter *response = FunctionFindExport(function, "RESPTEXT");
  Table *table = FunctionFindTable(function, "RFCTABLE");
  ASSERT_TRUE(import && echo && response && table);
  ASSERT_NE(import->structure, nullptr);
  for (const RfcTestValue &v : RfcTestValues()) {
    ASSERT_EQ(ParameterSetElementText(import, v.field, v.text), 1) << v.field;
    for (uint32_t row : {1u, 2u})
      ASSERT_EQ(TableSetFieldText(table, v.text, row, v.field), 1) << v.field;
  }
  ASSERT_EQ(TableSetFieldText(table, "second row", 2, "RFCDATA1"), 1);
  const std::string sent(import->value, import->length);
  const std::string row1(static_cast<char *>(TableGetRow(table, 1)), table->rowLength);

  ASSERT_EQ(FunctionCall(session, function), 0) << session->message;
  EXPECT_STREQ(session->message, "");
  EXPECT_EQ(std::string(echo->value, echo->length), sent);
  for (const RfcTestValue &v : RfcTestValues()) {
    char *text = ParameterGetElementText(echo, v.field);
    ASSERT_NE(text, nullptr) << v.field;
    EXPECT_EQ(TrimLeft(text), v.readBack) << v.field;
    AllocatorFree(text);
  }
  char *responseText = ParameterGetText(response);
  ASSERT_NE(responseText, nullptr);
  EXPECT_NE(std::string(responseText).find("2 rows received"), std::string::npos) << responseText;
  AllocatorFree(responseText);
  ASSERT_EQ(TableGetRowCount(table), 3u);
  EXPECT_EQ(std::string(static_cast<char *>(TableGetRow(table, 1)), table->rowLength), row1);
  char *second = TableGetFieldText(table, 2, "RFCDATA1");
  EXPECT_STREQ(second, "second row");
  AllocatorFree(second);
  EXPECT_EQ(std::string(static_cast<char *>(TableGetRow(table, 3)), table->rowLength), sent);
}

#endif
