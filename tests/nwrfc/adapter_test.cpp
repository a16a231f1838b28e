// The NW RFC adapter: typed conversions for every RFC type between the
// binding's bytes and the API's containers, and the API's errors as the
// binding's error records. Conversions run on containers of the API's
// stand-in built from a description written here; errors against the
// embedded simulated system and a served one.
#include "core/rfc_binding.h"
#include "nwrfc/api_error.h"
#include "nwrfc/value_convert.h"
#include "nwrfc_sdk/sap_text.h"
#include "nwrfc_standin/container.h"
#include "nwrfc_standin/metadata.h"
#include "rfc/rfc_error.h"
#include "tests/support/process.h"
#include "tests/support/server_process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

const char *const kLogon = "CLIENT=800 USER=DEMO PASSWD=welcome";

// One scalar parameter of each case: the binding's bytes, and the API's
// text of it (RfcGetString).
struct ScalarCase {
  const char *what;
  RFCTYPE type;
  uint32_t length;
  uint32_t decimals;
  std::string bytes;
  std::string apiText;
};

std::string packed(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes)
    s.push_back(static_cast<char>(b));
  return s;
}

template <typename T> std::string raw(T value) {
  return std::string(reinterpret_cast<const char *>(&value), sizeof value);
}

std::vector<ScalarCase> scalarCases() {
  std::string max31 = packed({0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99,
                              0x99, 0x99, 0x99, 0x99, 0x9D});
  return {
      {"ISO-8859-1 text", RFCTYPE_CHAR, 10, 0, "Gr\xFC\xDF" "e \xA4   ", "Gr\xFC\xDF" "e \xA4"},
      {"initial text", RFCTYPE_CHAR, 4, 0, "    ", ""},
      {"digits", RFCTYPE_NUM, 6, 0, "001234", "001234"},
      {"date", RFCTYPE_DATE, 8, 0, "20251231", "20251231"},
      {"initial date", RFCTYPE_DATE, 8, 0, "00000000", "00000000"},
      {"time", RFCTYPE_TIME, 6, 0, "235959", "235959"},
      {"packed, 31 digits", RFCTYPE_BCD, 16, 2, max31, "-99999999999999999999999999999.99"},
      {"packed, fraction", RFCTYPE_BCD, 3, 2, packed({0x00, 0x00, 0x5C}), "0.05"},
      {"initial packed", RFCTYPE_BCD, 3, 0, packed({0x00, 0x00, 0x0C}), "0"},
      {"float", RFCTYPE_FLOAT, 8, 0, raw(1421.7), "1421.7"},
      {"4-byte integer", RFCTYPE_INT, 4, 0, raw(int32_t{-2147483647 - 1}), "-2147483648"},
      {"2-byte integer", RFCTYPE_INT2, 2, 0, raw(int16_t{-32768}), "-32768"},
      {"1-byte integer", RFCTYPE_INT1, 1, 0, raw(uint8_t{255}), "255"},
      {"initial integer", RFCTYPE_INT, 4, 0, raw(int32_t{0}), "0"},
      {"raw bytes", RFCTYPE_BYTE, 3, 0, packed({0x00, 0xFF, 0x10}), ""},
      {"8-byte integer", RFCTYPE_INT8, 8, 0, raw(int64_t{-9007199254740993}),
       "-9007199254740993"},
      // Carried as the API's text form, blank-padded in the binding's bytes.
      {"decimal float", RFCTYPE_DECF34, 16, 0, "-1.5E+300       ", "-1.5E+300"},
      {"decimal float, 16 digits", RFCTYPE_DECF16, 18, 0, "1234567890.123456 ",
       "1234567890.123456"},
      {"UTC time stamp", RFCTYPE_UTCLONG, 27, 0, "2026-08-30T23:59:58.1234567",
       "2026-08-30T23:59:58.1234567"},
      {"string", RFCTYPE_STRING, 10, 0, "abc d     ", "abc d"},
  };
}

// A function description with one parameter per case (P0, P1, ...), a
// structure S and a table T of rows of S.
class Conversion : public testing::Test {
protected:
  void SetUp() override {
    std::vector<ScalarCase> cases = scalarCases();
    for (size_t i = 0; i < cases.size(); ++i) {
      StandinParameter p;
      p.name = "P" + std::to_string(i);
      p.direction = RFC_CHANGING;
      p.type = cases[i].type;
      p.length = cases[i].length;
      p.decimals = cases[i].decimals;
      desc_.parameters.push_back(p);
    }
    auto row = std::make_unique<StandinType>();
    row->name = "ROW";
    row->layout.type = kWireStructured;
    row->layout.length = 12;
    row->layout.fields = {{"NAME", RFCTYPE_CHAR, 0, 3, 0},
                          {"COUNT", RFCTYPE_INT, 4, 4, 0},
                          {"PRICE", RFCTYPE_BCD, 8, 3, 1}};
    for (const char *name : {"S", "T"}) {
      StandinParameter p;
      p.name = name;
      p.direction = *name == 'S' ? RFC_CHANGING : RFC_TABLES;
      p.type = *name == 'S' ? RFCTYPE_STRUCTURE : RFCTYPE_TABLE;
      p.rowType = row.get();
      p.length = row->layout.length;
      desc_.parameters.push_back(p);
    }
    desc_.types.push_back(std::move(row));
    RFC_ERROR_INFO info;
    function_ = RfcCreateFunction(&desc_, &info);
    ASSERT_NE(function_, nullptr);
  }
  void TearDown() override {
    RFC_ERROR_INFO info;
    RfcDestroyFunction(function_, &info);
  }

  NwrfcPlace place(const std::string &name) { return {function_, true, name, name}; }

  std::string apiString(DATA_CONTAINER_HANDLE container, const std::string &name) {
    SAP_UC text[80];
    unsigned length = 0;
    RFC_ERROR_INFO info;
    EXPECT_EQ(RfcGetString(container, SapTextOf(name).c_str(), text, 80, &length, &info), RFC_OK);
    std::string bytes(length, '\0');
    size_t bad = 0;
    EXPECT_TRUE(SapTextToLatin1(text, length, bytes.data(), &bad));
    return bytes;
  }

  StandinFunctionDesc desc_;
  RFC_FUNCTION_HANDLE function_ = nullptr;
};

TEST_F(Conversion, EveryTypeGoesThroughTheApiAndBack) {
  std::vector<ScalarCase> cases = scalarCases();
  for (size_t i = 0; i < cases.size(); ++i) {
    const ScalarCase &c = cases[i];
    SCOPED_TRACE(c.what);
    std::string name = "P" + std::to_string(i);
    WireLayout layout;
    layout.type = c.type;
    layout.length = c.length;
    ASSERT_TRUE(NwrfcValuePut(place(name), layout, c.bytes.data(), c.bytes.size()));
    if (c.type != RFCTYPE_BYTE) {
      EXPECT_EQ(apiString(function_, name), c.apiText);
    }
    std::string back(c.length, '\x5A');
    ASSERT_TRUE(NwrfcValueGet(place(name), layout, back.data(), back.size()));
    EXPECT_EQ(back, c.bytes);
  }
}

TEST_F(Conversion, TextsAreUtf16OnTheApiSide) {
  WireLayout layout;
  layout.type = RFCTYPE_CHAR;
  layout.length = 10;
  std::string latin1 = "Gr\xFC\xDF" "e \xA4   ";
  ASSERT_TRUE(NwrfcValuePut(place("P0"), layout, latin1.data(), latin1.size()));
  SAP_UC units[10];
  RFC_ERROR_INFO info;
  ASSERT_EQ(RfcGetChars(function_, u"P0", units, 10, &info), RFC_OK);
  EXPECT_EQ(std::u16string(units, 10), u"Gr\u00FC\u00DFe \u00A4   ");
}

TEST_F(Conversion, StructuresAndRowsGoFieldByFieldByName) {
  // The binding's layout names the fields in another order and leaves one
  // out: each goes to the API's field of its name.
  WireLayout binding;
  binding.type = kWireStructured;
  binding.length = 8;
  binding.fields = {{"PRICE", RFCTYPE_BCD, 0, 3, 1}, {"NAME", RFCTYPE_CHAR, 3, 3, 0}};
  std::string value = packed({0x01, 0x23, 0x4D}) + "ABC" + std::string(2, '\0');
  ASSERT_TRUE(NwrfcValuePut(place("S"), binding, value.data(), value.size()));
  RFC_STRUCTURE_HANDLE s;
  RFC_ERROR_INFO info;
  ASSERT_EQ(RfcGetStructure(function_, u"S", &s, &info), RFC_OK);
  EXPECT_EQ(apiString(s, "PRICE"), "-123.4");
  EXPECT_EQ(apiString(s, "NAME"), "ABC");
  std::string back(value.size(), '\x5A');
  ASSERT_TRUE(NwrfcValueGet(place("S"), binding, back.data(), back.size()));
  EXPECT_EQ(back.substr(0, 6), value.substr(0, 6));

  // A row given as plain bytes lies by the system's offsets.
  RFC_TABLE_HANDLE t;
  ASSERT_EQ(RfcGetTable(function_, u"T", &t, &info), RFC_OK);
  RFC_STRUCTURE_HANDLE row = RfcAppendNewRow(t, &info);
  ASSERT_NE(row, nullptr);
  WireLayout asLying;
  ASSERT_TRUE(NwrfcRowLayout(row, 12, &asLying));
  std::string line = "XYZ" + std::string(1, '\0') + raw(int32_t{42}) + packed({0x00, 0x07, 0x5C}) +
                     std::string(1, '\0');
  ASSERT_TRUE(NwrfcRowPut(row, "T", asLying, line.data(), line.size()));
  EXPECT_EQ(apiString(row, "COUNT"), "42");
  EXPECT_EQ(apiString(row, "PRICE"), "7.5");
  std::string lineBack(line.size(), '\x5A');
  ASSERT_TRUE(NwrfcRowGet(row, "T", asLying, lineBack.data(), lineBack.size()));
  EXPECT_EQ(lineBack.substr(0, 11), line.substr(0, 11));
}

TEST_F(Conversion, RefusesWhatTheOtherSideCannotHoldNamingTheField) {
  // A character beyond ISO-8859-1 never reaches the system's code page.
  RFC_ERROR_INFO info;
  const SAP_UC euro[] = {u'1', u'\u20AC'};
  EXPECT_EQ(RfcSetChars(function_, u"P0", euro, 2, &info), RFC_CONVERSION_FAILURE);
  EXPECT_NE(std::u16string(info.message).find(u"P0"), std::u16string::npos);
  size_t bad = 0;
  char bytes[2];
  EXPECT_FALSE(SapTextToLatin1(euro, 2, bytes, &bad));
  EXPECT_EQ(bad, 1u);

  // Bytes that are no packed number, and a number a packed field cannot hold.
  WireLayout layout;
  layout.type = RFCTYPE_BCD;
  layout.length = 3;
  std::string notPacked = packed({0x1A, 0x00, 0x0C});
  EXPECT_FALSE(NwrfcValuePut(place("P7"), layout, notPacked.data(), notPacked.size()));
  RfcErrorRecord record;
  RfcLastErrorEx(&record);
  EXPECT_STREQ(record.key, kNwrfcKeyConversion);
  EXPECT_STREQ(record.message, "P7: the value is no packed number");
  unsigned char small[2];
  EXPECT_FALSE(SapTextToPacked("1000", 0, small, 2));
  EXPECT_FALSE(SapTextToPacked("1.234", 2, small, 2));
  EXPECT_TRUE(SapTextToPacked("1.230", 2, small, 2));

  // Integers out of their field's range.
  EXPECT_EQ(RfcSetInt(function_, u"P12", 256, &info), RFC_CONVERSION_FAILURE);
  EXPECT_EQ(RfcSetInt(function_, u"P11", 40000, &info), RFC_CONVERSION_FAILURE);
}

TEST_F(Conversion, ATextFormLongerThanItsFieldIsRefused) {
  // "UTC time stamp" is P12 (27 characters): a binding field of 20 cannot
  // hold its text, which is never cut.
  std::vector<ScalarCase> cases = scalarCases();
  size_t utc = 0;
  while (cases[utc].type != RFCTYPE_UTCLONG)
    ++utc;
  std::string name = "P" + std::to_string(utc);
  WireLayout layout;
  layout.type = RFCTYPE_UTCLONG;
  layout.length = 27;
  ASSERT_TRUE(NwrfcValuePut(place(name), layout, cases[utc].bytes.data(), 27));
  std::string back(20, 'x');
  layout.length = 20;
  EXPECT_FALSE(NwrfcValueGet(place(name), layout, back.data(), back.size()));
  RfcErrorRecord record;
  RfcLastErrorEx(&record);
  EXPECT_STREQ(record.message, (name + ": the value has more than the 20 characters of its field").c_str());
}

// SAP's library matches parameter and field names in exact case; a value
// whose name the description lacks is refused naming it, never dropped.
TEST_F(Conversion, NamesMatchInExactCaseAndAnUnknownParameterIsRefused) {
  RFC_ERROR_INFO info;
  RFC_PARAMETER_DESC p;
  EXPECT_EQ(RfcGetParameterDescByName(&desc_, u"p0", &p, &info), RFC_NOT_FOUND);
  EXPECT_EQ(RfcGetParameterDescByName(&desc_, u"P0", &p, &info), RFC_OK);
  EXPECT_EQ(RfcSetChars(function_, u"p0", u"x", 1, &info), RFC_INVALID_PARAMETER);

  WireLayout layout;
  layout.type = RFCTYPE_CHAR;
  layout.length = 10;
  std::string value = "lost?     ";
  for (bool put : {true, false}) {
    SCOPED_TRACE(put ? "put" : "get");
    EXPECT_FALSE(put ? NwrfcValuePut(place("p0"), layout, value.data(), value.size())
                     : NwrfcValueGet(place("p0"), layout, value.data(), value.size()));
    RfcErrorRecord record;
    RfcLastErrorEx(&record);
    EXPECT_STREQ(record.key, "RFC_NOT_FOUND");
    EXPECT_STREQ(record.message, "p0: the function module has no parameter of this name");
  }
}

// A row of plain bytes holds no deep field: a STRING or XSTRING field of
// the row's description is left out of its layout, and the row's other
// fields go as ever.
TEST(ConversionRows, AStringFieldOfARowIsLeftOutOfItsFlatLayout) {
  StandinType row;
  row.name = "DEEP";
  row.layout.type = kWireStructured;
  row.layout.length = 12;
  row.layout.fields = {{"NAME", RFCTYPE_CHAR, 0, 4, 0},
                       {"TEXT", RFCTYPE_STRING, 4, 4, 0},
                       {"DATA", RFCTYPE_XSTRING, 8, 4, 0}};
  StandinStructure structure(row);
  WireLayout layout;
  ASSERT_TRUE(NwrfcRowLayout(&structure, 12, &layout));
  ASSERT_EQ(layout.fields.size(), 1u);
  EXPECT_EQ(layout.fields[0].name, "NAME");
  std::string line = "ABCD" + std::string(8, '\0');
  ASSERT_TRUE(NwrfcRowPut(&structure, "DEEP", layout, line.data(), line.size()));
  std::string back(12, 'x');
  ASSERT_TRUE(NwrfcRowGet(&structure, "DEEP", layout, back.data(), back.size()));
  EXPECT_EQ(back.substr(0, 4), "ABCD");
}

// Types and codes of a later release of SAP's library are values of the
// enumerations, not undefined behaviour.
static_assert(std::is_same<std::underlying_type<RFC_RC>::type, int>::value &&
                  std::is_same<std::underlying_type<RFCTYPE>::type, int>::value &&
                  std::is_same<std::underlying_type<RFC_ERROR_GROUP>::type, int>::value,
              "the API's enumerations have a fixed underlying type");

// The binding's error record after a failure: group, key, message.
struct Record {
  int32_t group;
  std::string key;
  std::string message;
};

Record lastError() {
  RfcErrorRecord record;
  RfcLastErrorEx(&record);
  return {record.group, record.key, record.message};
}

RfcParameter charParameter(const char *name, std::string &value) {
  return {name, static_cast<uint32_t>(std::strlen(name)), kRfcTypeChar,
          static_cast<uint32_t>(value.size()), value.data()};
}

// A served simulated system for a test.
void startServer(ServerProcess &server) {
  std::string why;
  ASSERT_TRUE(server.Start(BuildPath("bin/vortel-sim"), "",
                           std::filesystem::temp_directory_path().string(), &why))
      << why;
}

// Logs on through the stand-in of the API itself, as SAP's library would
// be called; null when refused.
RFC_CONNECTION_HANDLE apiLogOn(const std::u16string &user, const std::u16string &password) {
  const std::u16string names[] = {u"CLIENT", u"USER", u"PASSWD"};
  const std::u16string values[] = {u"800", user, password};
  RFC_CONNECTION_PARAMETER parameters[3];
  for (int i = 0; i < 3; ++i)
    parameters[i] = {names[i].c_str(), values[i].c_str()};
  RFC_ERROR_INFO info;
  return RfcOpenConnection(parameters, 3, &info);
}

TEST(AdapterErrors, LogonFailuresKeepTheClassicRecords) {
  struct Case {
    const char *connection;
    int32_t group;
    const char *key;
    const char *message;
  } cases[] = {
      {"CLIENT=800 USER=DEMO PASSWD=Welcome", kRfcGroupLogon, "RFC_ERROR_LOGON_FAILURE",
       "Name or password is incorrect (repeat logon)"},
      {"CLIENT=800 USER=DEMO welcome", kRfcGroupLogon, "RFC_INVALID_PARAMETER",
       "Entry 3 of the connection parameters has no '='"},
      // Passed on to the API as they stand: the stand-in knows no message
      // server.
      {"MSHOST=sap.example.com R3NAME=PRD GROUP=PUBLIC CLIENT=800", kRfcGroupLogon,
       "RFC_INVALID_PARAMETER", "Unknown key MSHOST in the connection parameters"},
      {"CLIENT=800 USER=DEMO PASSWD=welcome TRACE=2", kRfcGroupLogon, "RFC_INVALID_PARAMETER",
       "TRACE must be 0 or 1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.connection);
    RfcErrorRecord error;
    EXPECT_EQ(RfcOpenEx(c.connection, &error), 0u);
    EXPECT_EQ(error.group, c.group);
    EXPECT_STREQ(error.key, c.key);
    EXPECT_STREQ(error.message, c.message);
  }
}

TEST(AdapterErrors, ExceptionsAndRuntimeErrorsAreTheCallsResults) {
  RfcErrorRecord error;
  RfcHandle h = RfcOpenEx(kLogon, &error);
  ASSERT_NE(h, 0u) << error.message;
  std::string name = "Z_NOT_THERE";
  name.resize(30, ' ');
  RfcParameter sending[] = {charParameter("FUNCNAME", name), {}};
  RfcParameter none[] = {{}};
  RfcTable noTables[] = {{}};
  char *exception = nullptr;
  EXPECT_EQ(RfcCallReceive(h, "RFC_GET_FUNCTION_INTERFACE", sending, none, noTables, &exception),
            kRfcException);
  ASSERT_NE(exception, nullptr);
  EXPECT_STREQ(exception, "FU_NOT_FOUND");
  Record r = lastError();
  EXPECT_EQ(r.group, kRfcGroupException);
  EXPECT_EQ(r.key, "FU_NOT_FOUND");
  EXPECT_EQ(r.message, "Function module Z_NOT_THERE not found");

  // SAP's library describes an unknown function module with the ABAP
  // exception FU_NOT_FOUND of the system's interface look-up (PyRFC's
  // tests); the adapter hands it on as the system's answer to a call of it.
  RFC_ERROR_INFO info;
  RFC_CONNECTION_HANDLE api = apiLogOn(u"DEMO", u"welcome");
  ASSERT_NE(api, nullptr);
  EXPECT_EQ(RfcGetFunctionDesc(api, u"Z_NOT_THERE", &info), nullptr);
  EXPECT_EQ(info.code, RFC_ABAP_EXCEPTION);
  EXPECT_EQ(std::u16string(info.key), u"FU_NOT_FOUND");
  RfcCloseConnection(api, &info);

  EXPECT_EQ(RfcCallReceive(h, "Z_NOT_THERE", none, none, noTables, &exception), kRfcSysException);
  r = lastError();
  EXPECT_EQ(r.group, kRfcGroupSystemException);
  EXPECT_EQ(r.key, "CALL_FUNCTION_NOT_FOUND");
  EXPECT_EQ(r.message, "Function module \"Z_NOT_THERE\" not found");

  // The connection goes on after both.
  EXPECT_EQ(RfcCallReceive(h, "RFCPING", none, none, noTables, &exception), kRfcOk);
  EXPECT_EQ(RfcListen(h), 0);
  RfcClose(h);
}

// SAP's library closes the connection after a runtime error (RfcInvoke's
// documentation; PyRFC and node-rfc open a new one), and
// RfcIsConnectionHandleValid does not notice. The stand-in does the same, and
// the adapter logs on again, so that the handle goes on as with the classic
// library: a ping after the error succeeds, on the embedded system and a
// served one.
TEST(AdapterErrors, TheHandleGoesOnAfterARuntimeErrorClosedTheConnection) {
  ServerProcess server;
  ASSERT_NO_FATAL_FAILURE(startServer(server));
  const std::string limited = "CLIENT=800 USER=LIMITED PASSWD=limited";
  for (const std::string &connection : {limited, limited + " " + server.ConnectionEntries()}) {
    SCOPED_TRACE(connection);
    // The stand-in of the API, as SAP's library.
    RFC_ERROR_INFO info;
    RFC_CONNECTION_HANDLE api = apiLogOn(u"LIMITED", u"limited");
    ASSERT_NE(api, nullptr);
    RFC_FUNCTION_DESC_HANDLE desc = RfcGetFunctionDesc(api, u"STFC_CONNECTION", &info);
    ASSERT_NE(desc, nullptr);
    RFC_FUNCTION_HANDLE function = RfcCreateFunction(desc, &info);
    EXPECT_EQ(RfcInvoke(api, function, &info), RFC_ABAP_RUNTIME_FAILURE);
    EXPECT_EQ(RfcInvoke(api, function, &info), RFC_COMMUNICATION_FAILURE);
    RFC_INT valid = 0;
    EXPECT_EQ(RfcIsConnectionHandleValid(api, &valid, &info), RFC_OK);
    EXPECT_EQ(valid, 1);
    RfcDestroyFunction(function, &info);
    RfcCloseConnection(api, &info);
    if (connection != limited)
      break; // the stand-in's own behaviour once is enough

    // The adapter.
    RfcErrorRecord error;
    RfcHandle h = RfcOpenEx(connection.c_str(), &error);
    ASSERT_NE(h, 0u) << error.message;
    RfcParameter none[] = {{}};
    RfcTable noTables[] = {{}};
    char *exception = nullptr;
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(RfcCallReceive(h, "STFC_CONNECTION", none, none, noTables, &exception),
                kRfcSysException);
      EXPECT_EQ(lastError().key, "RFC_NO_AUTHORITY");
      EXPECT_EQ(RfcCallReceive(h, "RFCPING", none, none, noTables, &exception), kRfcOk)
          << lastError().message;
    }
    EXPECT_EQ(RfcCallReceive(h, "STFC_CONNECTION", none, none, noTables, &exception),
              kRfcSysException);
    EXPECT_EQ(RfcListen(h), 0) << lastError().message;
    RfcClose(h);
  }
}

TEST(AdapterErrors, ALostConnectionIsACommunicationFailure) {
  ServerProcess server;
  ASSERT_NO_FATAL_FAILURE(startServer(server));
  std::string connection = std::string(kLogon) + " " + server.ConnectionEntries();
  RfcErrorRecord error;
  RfcHandle h = RfcOpenEx(connection.c_str(), &error);
  ASSERT_NE(h, 0u) << error.message;
  server.Stop(SIGKILL);
  RfcParameter none[] = {{}};
  RfcTable noTables[] = {{}};
  char *exception = nullptr;
  EXPECT_EQ(RfcCallReceive(h, "RFCPING", none, none, noTables, &exception), kRfcFailure);
  Record r = lastError();
  EXPECT_EQ(r.group, kRfcGroupCommunication);
  EXPECT_EQ(r.key, "RFC_ERROR_COMMUNICATION");
  // SAP's library answers that the handle is no longer valid (RFC_OK,
  // isValid 0); RfcListen words that itself, whatever the record held.
  EXPECT_EQ(RfcCall(h, nullptr, none, noTables), kRfcFailure);
  EXPECT_EQ(RfcListen(h), 1);
  r = lastError();
  EXPECT_EQ(r.group, kRfcGroupCommunication);
  EXPECT_EQ(r.key, "RFC_ERROR_COMMUNICATION");
  EXPECT_EQ(r.message, "The connection to the system is no longer open");
  RfcClose(h);

  // A system that is not there at all.
  EXPECT_EQ(RfcOpenEx(connection.c_str(), &error), 0u);
  EXPECT_EQ(error.group, kRfcGroupCommunication);
  EXPECT_STREQ(error.key, "RFC_ERROR_COMMUNICATION");
}

// The API's errors as the binding's records: codes of later releases (26 to
// 29), the logon refused under SAP's key, an ABAP message with its class,
// number and variables, a code the adapter does not know.
TEST(AdapterErrors, EveryCodeBecomesARecordAndAResult) {
  struct Case {
    RFC_RC code;
    const char *key;
    int result;
    int32_t group;
    const char *recordKey;
    const char *message;
  } cases[] = {
      {RFC_ABAP_CLASS_EXCEPTION, "CX_SY_ZERODIVIDE", kRfcException, kRfcGroupException,
       "CX_SY_ZERODIVIDE", "text"},
      {RFC_AUTHORIZATION_FAILURE, "RFC_NO_AUTHORITY", kRfcSysException, kRfcGroupSystemException,
       "RFC_NO_AUTHORITY", "text"},
      {RFC_START_SAPGUI_FAILURE, "RFC_START_SAPGUI_FAILURE", kRfcFailure, kRfcGroupProgram,
       "RFC_START_SAPGUI_FAILURE", "text"},
      {RFC_UNKNOWN_ERROR, "RFC_UNKNOWN_ERROR", kRfcFailure, kRfcGroupProgram, "RFC_UNKNOWN_ERROR",
       "text"},
      {RFC_LOGON_FAILURE, "RFC_LOGON_FAILURE", kRfcFailure, kRfcGroupLogon,
       "RFC_ERROR_LOGON_FAILURE", "text"},
      {static_cast<RFC_RC>(41), "RFC_LATER", kRfcFailure, kRfcGroupProgram, "RFC_LATER", "text"},
      {RFC_ABAP_MESSAGE, "M3305", kRfcSysException, kRfcGroupSystemException, "M3305",
       "text (message E M3 305: V1 4711, V3 ZZ)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.key);
    RFC_ERROR_INFO info{};
    info.code = c.code;
    std::u16string key = SapTextOf(c.key);
    std::copy(key.begin(), key.end(), info.key);
    std::copy_n(u"text", 4, info.message);
    if (c.code == RFC_ABAP_MESSAGE) {
      std::copy_n(u"M3", 2, info.abapMsgClass);
      info.abapMsgType[0] = u'E';
      std::copy_n(u"305", 3, info.abapMsgNumber);
      std::copy_n(u"4711", 4, info.abapMsgV1);
      std::copy_n(u"ZZ", 2, info.abapMsgV3);
    }
    EXPECT_EQ(NwrfcApiErrorResult(info), c.result);
    NwrfcApiErrorStore(info);
    Record r = lastError();
    EXPECT_EQ(r.group, c.group);
    EXPECT_EQ(r.key, c.recordKey);
    EXPECT_EQ(r.message, c.message);
  }
}

// Connections open, call and close on many threads side by side, as
// vortel-table --parallel opens its sessions: every one gets its own handle
// (a ThreadSanitizer build sees the handles and the table of connections
// taken under their locks).
TEST(AdapterThreads, ConnectionsOpenAndCloseOnManyThreads) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 4;
  std::vector<std::vector<RfcHandle>> handles(kThreads);
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        RfcErrorRecord error;
        RfcHandle h = RfcOpenEx(kLogon, &error);
        RfcParameter none[] = {{}};
        RfcTable noTables[] = {{}};
        char *exception = nullptr;
        if (h == 0 || RfcCallReceive(h, "RFCPING", none, none, noTables, &exception) != kRfcOk)
          ++failures[t];
        handles[t].push_back(h);
        RfcClose(h);
      }
    });
  for (std::thread &t : threads)
    t.join();
  std::set<RfcHandle> distinct;
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(failures[t], 0) << "thread " << t;
    distinct.insert(handles[t].begin(), handles[t].end());
  }
  EXPECT_EQ(distinct.size(), size_t{kThreads * kRounds});
  EXPECT_EQ(distinct.count(0), 0u);
}

} // namespace
