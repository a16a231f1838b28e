// The NW RFC adapter: typed conversions for every RFC type between the
// binding's bytes and the API's containers, and the API's errors as the
// binding's error records. Conversions run on containers of the API's
// stand-in built from a description written here; errors against the
// embedded simulated system and a served one.
#include "core/rfc_binding.h"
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
#include <string>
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

TEST(AdapterErrors, ALostConnectionIsACommunicationFailure) {
  namespace fs = std::filesystem;
  ServerProcess server;
  std::string why;
  ASSERT_TRUE(server.Start(BuildPath("bin/vortel-sim"), "", fs::temp_directory_path().string(),
                           &why))
      << why;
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
  EXPECT_EQ(RfcListen(h), 1);
  RfcClose(h);

  // A system that is not there at all.
  EXPECT_EQ(RfcOpenEx(connection.c_str(), &error), 0u);
  EXPECT_EQ(error.group, kRfcGroupCommunication);
  EXPECT_STREQ(error.key, "RFC_ERROR_COMMUNICATION");
}

} // namespace
