// The demo function modules: STFC_CONNECTION and STFC_STRUCTURE as R/3
// answers them, a round trip of every type through Z_VORTEL_ALL_TYPES
// (structure and table, same and different layouts on the two sides), and
// ABAP exceptions with key and message.
#include "tests/support/rfc_client.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <regex>
#include <string>

namespace {

TEST(SimDemo, ConnectionEchoesAndNamesSystemClientAndUser) {
  TestConnection c("CLIENT=800 USER=demo PASSWD=welcome LANG=D");
  ASSERT_NE(c.handle, 0u);
  std::string request = Fixed("Hello R/3", 255);
  std::string echo(255, '#'), response(255, '#');
  std::string shortEcho(5, '#');
  RfcParameter sending[] = {{"REQUTEXT", 8, kRfcTypeChar, 255, &request[0]}, {}};
  RfcParameter receiving[] = {{"ECHOTEXT", 8, kRfcTypeChar, 255, &echo[0]},
                              {"RESPTEXT", 8, kRfcTypeChar, 255, &response[0]},
                              {}};
  RfcTable tables[] = {{}};
  char *exception = nullptr;
  ASSERT_EQ(RfcCallReceive(c.handle, "STFC_CONNECTION", sending, receiving, tables, &exception),
            kRfcOk);
  EXPECT_EQ(echo, request);
  // R/3's RESPTEXT: release, system, date, time and logon data (STFC_CONNECTION
  // in jfilak/sapcli doc/commands/startrfc.md: "SAP R/3 Rel. 752   Sysid: NPL
  //      Date: 20200223   Time: 231340   Logon_Data: 001/DEVELOPER/E").
  EXPECT_TRUE(std::regex_match(FieldText(response, 0, 255),
                               std::regex("SAP R/3 Rel\\. 46C   Sysid: SIM      Date: [0-9]{8}   "
                                          "Time: [0-9]{6}   Logon_Data: 800/DEMO/D")))
      << FieldText(response, 0, 255);
  // By the receiver's lengths: a long import is cut to the system's 255, a
  // short export buffer takes what fits.
  std::string longRequest = std::string(254, 'a') + "bc";
  RfcParameter longSending[] = {{"REQUTEXT", 8, kRfcTypeChar, 256, &longRequest[0]}, {}};
  RfcParameter shortReceiving[] = {{"ECHOTEXT", 8, kRfcTypeChar, 5, &shortEcho[0]},
                                   {"ECHOTEXT", 8, kRfcTypeChar, 255, &echo[0]},
                                   {}};
  ASSERT_EQ(RfcCallReceive(c.handle, "STFC_CONNECTION", longSending, shortReceiving, tables,
                           &exception),
            kRfcOk);
  EXPECT_EQ(shortEcho, "aaaaa");
  EXPECT_EQ(echo, std::string(254, 'a') + "b");
}

// An import the interface does not have is ignored; one that is not sent
// starts at its initial value (or its default, see the exception module).
TEST(SimDemo, UnknownImportsAreIgnoredMissingOnesAreInitial) {
  TestConnection c;
  std::string stray = "x";
  std::string echo(255, '#');
  RfcParameter sending[] = {{"NOT_IN_THE_INTERFACE", 20, kRfcTypeChar, 1, &stray[0]}, {}};
  RfcParameter receiving[] = {{"ECHOTEXT", 8, kRfcTypeChar, 255, &echo[0]}, {}};
  RfcTable tables[] = {{}};
  char *exception = nullptr;
  ASSERT_EQ(RfcCallReceive(c.handle, "STFC_CONNECTION", sending, receiving, tables, &exception),
            kRfcOk);
  EXPECT_EQ(echo, std::string(255, ' '));
}

// One ZALLTYPES value with every type, laid out as the system reports
// it.
std::string Sample(char variant) {
  std::string v(168, '\0');
  double f = variant == 'A' ? 3.25 : -1e-300;
  std::memcpy(&v[0], &f, 8);
  v[8] = variant;
  int16_t s = variant == 'A' ? -1234 : 32767;
  std::memcpy(&v[10], &s, 2);
  v[12] = static_cast<char>(200);
  std::memcpy(&v[13], variant == 'A' ? "WXYZ" : "wxyz", 4);
  int32_t i = variant == 'A' ? -123456789 : 2147483647;
  std::memcpy(&v[20], &i, 4);
  std::memcpy(&v[24], "\x01\xFF\x7E", 3);
  std::memcpy(&v[27], "QR", 2);
  std::memcpy(&v[29], "235959", 6);
  std::memcpy(&v[35], "20240229", 8);
  std::memcpy(&v[43], Fixed(std::string("first ") + variant, 50).data(), 50);
  std::memcpy(&v[93], Fixed("second", 50).data(), 50);
  std::memcpy(&v[143], "0000004711", 10);
  std::memcpy(&v[153], variant == 'A' ? "\x00\x00\x01\x23\x45\x67\x89\x0C" : "\x00\x00\x00\x00\x00\x00\x01\x5D", 8);
  return v;
}

struct StructureCall {
  int result;
  std::string echo;
  std::string response;
  std::vector<std::string> rows;
};

StructureCall CallStructure(RfcHandle handle, const char *function, RfcTypeHandle type,
                            uint32_t length, const std::string &import,
                            const std::vector<std::string> &rows, RfcTypeHandle rowType,
                            uint32_t rowLength) {
  std::string in = import;
  StructureCall out;
  out.echo.assign(length, '#');
  out.response.assign(255, '#');
  TestTable table("RFCTABLE", rowLength);
  for (const std::string &row : rows)
    table.Append(row);
  RfcParameter sending[] = {{"IMPORTSTRUCT", 12, type, length, &in[0]}, {}};
  RfcParameter receiving[] = {{"ECHOSTRUCT", 10, type, length, &out.echo[0]},
                              {"RESPTEXT", 8, kRfcTypeChar, 255, &out.response[0]},
                              {}};
  RfcTable tables[] = {{"RFCTABLE", 8, rowType, rowLength, table.itab, 0, 0}, {}};
  char *exception = nullptr;
  out.result = RfcCallReceive(handle, function, sending, receiving, tables, &exception);
  for (uint32_t i = 1; i <= table.Fill(); ++i)
    out.rows.push_back(table.Line(i));
  return out;
}

constexpr const char *kAllTypes = "Z_VORTEL_ALL_TYPES";

TEST(SimDemo, StructureRoundTripOfEveryTypeWithATable) {
  TestConnection c;
  TestDefinition d = Define(c.handle, false, "ZALLTYPES");
  ASSERT_EQ(d.result, kRfcOk);
  RfcTypeHandle type = InstallDefinition("ZALLTYPES", d);
  ASSERT_GT(type, kRfcTypeLastScalar);
  std::string a = Sample('A'), b = Sample('B');
  StructureCall call = CallStructure(c.handle, kAllTypes, type, 168, a, {b, a}, type, 168);
  ASSERT_EQ(call.result, kRfcOk) << LastKey() << " " << LastMessage();
  EXPECT_EQ(call.echo, a) << "ECHOSTRUCT returns IMPORTSTRUCT byte for byte";
  ASSERT_EQ(call.rows.size(), 3u);
  EXPECT_EQ(call.rows[0], b);
  EXPECT_EQ(call.rows[1], a);
  EXPECT_EQ(call.rows[2], a) << "one copy of IMPORTSTRUCT appended";
  EXPECT_EQ(FieldText(call.response, 0, 255),
            "SAP R/3 Rel. 46C   Sysid: SIM   Logon_Data: 800/DEMO/E   2 rows received");
  // An empty table comes back with the one copy.
  call = CallStructure(c.handle, kAllTypes, type, 168, b, {}, type, 168);
  ASSERT_EQ(call.rows.size(), 1u);
  EXPECT_EQ(call.rows[0], b);
  EXPECT_NE(call.response.find("0 rows received"), std::string::npos);
}

// RFCTEST as R/3 has it: 12 fields in 144 bytes, RFCFLOAT at 0 with 16
// decimals (SAP/PyRFC tests/data/func_desc_STFC_STRUCTURE.py, non-Unicode
// offsets).
std::string RfcTestSample() {
  std::string v(144, '\0');
  double f = 1.5;
  std::memcpy(&v[0], &f, 8);
  v[8] = 'a';
  int16_t s = 32766;
  std::memcpy(&v[10], &s, 2);
  v[12] = 127;
  std::memcpy(&v[13], "bcde", 4);
  int32_t i = 2147483646;
  std::memcpy(&v[20], &i, 4);
  std::memcpy(&v[24], "fgh", 3);
  std::memcpy(&v[27], "ij", 2);
  std::memcpy(&v[29], "123456", 6);
  std::memcpy(&v[35], "20161231", 8);
  std::memcpy(&v[43], std::string(50, 'k').data(), 50);
  std::memcpy(&v[93], std::string(50, 'l').data(), 50);
  return v;
}

// The system's date: the tests' systems are created with VORTEL_SIM_DATE
// (tests/CMakeLists.txt); without it, the machine's.
std::string Today() {
  if (const char *date = std::getenv("VORTEL_SIM_DATE"); date != nullptr && *date != '\0')
    return date;
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[9];
  std::strftime(text, sizeof text, "%Y%m%d", &utc);
  return text;
}

// R/3 appends to RFCTABLE a row derived from IMPORTSTRUCT: numbers + 1,
// RFCCHAR1 'X', RFCCHAR2 'YZ', RFCHEX3 F1F2F3, RFCDATE the system's date, RFCCHAR4 the
// system, RFCTIME the time, RFCDATA1 and RFCDATA2 unchanged (SAP/PyRFC
// tests/test_function_group_stfc.py, test_STFC_STRUCTURE).
TEST(SimDemo, StructureAppendsTheRowDerivedFromTheImport) {
  TestConnection c;
  TestDefinition d = Define(c.handle, false, "RFCTEST");
  ASSERT_EQ(d.result, kRfcOk);
  EXPECT_EQ(d.length, 144);
  ASSERT_EQ(d.fields.size(), 12u);
  EXPECT_EQ(d.fields[0].decimals, 16) << "RFCFLOAT";
  RfcTypeHandle type = InstallDefinition("RFCTEST", d);
  std::string in = RfcTestSample();
  std::string date = Today();
  StructureCall call = CallStructure(c.handle, "STFC_STRUCTURE", type, 144, in, {in}, type, 144);
  ASSERT_EQ(call.result, kRfcOk) << LastKey() << " " << LastMessage();
  EXPECT_EQ(call.echo, in);
  EXPECT_EQ(call.response.rfind("SAP", 0), 0u);
  ASSERT_EQ(call.rows.size(), 2u);
  EXPECT_EQ(call.rows[0], in);
  const std::string &row = call.rows[1];
  double f = 0;
  std::memcpy(&f, &row[0], 8);
  EXPECT_EQ(f, 2.5);
  EXPECT_EQ(row[8], 'X');
  int16_t s = 0;
  std::memcpy(&s, &row[10], 2);
  EXPECT_EQ(s, 32767);
  EXPECT_EQ(static_cast<unsigned char>(row[12]), 128u);
  EXPECT_EQ(row.substr(13, 4), "SIM ");
  int32_t i = 0;
  std::memcpy(&i, &row[20], 4);
  EXPECT_EQ(i, 2147483647);
  EXPECT_EQ(row.substr(24, 3), "\xF1\xF2\xF3");
  EXPECT_EQ(row.substr(27, 2), "YZ");
  EXPECT_TRUE(std::regex_match(row.substr(29, 6), std::regex("[0-9]{6}")));
  EXPECT_EQ(row.substr(35, 8), date);
  EXPECT_EQ(row.substr(43, 100), in.substr(43, 100));
}

// A number that 1 more does not fit ends STFC_STRUCTURE with a runtime
// error, as ABAP's addition overflows, never with a wrapped value.
TEST(SimDemo, StructureOverflowIsARuntimeError) {
  TestConnection c;
  TestDefinition d = Define(c.handle, false, "RFCTEST");
  RfcTypeHandle type = InstallDefinition("RFCTEST", d);
  std::string in = RfcTestSample();
  int32_t max = 2147483647;
  std::memcpy(&in[20], &max, 4);
  StructureCall call = CallStructure(c.handle, "STFC_STRUCTURE", type, 144, in, {}, type, 144);
  EXPECT_EQ(call.result, kRfcSysException);
  EXPECT_EQ(LastKey(), "COMPUTE_INT_PLUS_OVERFLOW");
}

// The client's ZALLTYPES differs from the system's: fields in another
// order, other lengths and types, one field the system lacks, most fields
// left out. Each side takes the values by its own lengths.
TEST(SimDemo, StructuresTravelFieldByFieldByTheReceiversLayout) {
  TestConnection c;
  RfcTypeHandle type = Install("ZALLTYPES", {{"RFCNUMC", kRfcTypeNumText, 12},
                                           {"RFCCHAR4", kRfcTypeChar, 2},
                                           {"RFCINT4", kRfcTypeInt2, 2},
                                           {"RFCDATA1", kRfcTypeChar, 60},
                                           {"ZEXTRA", kRfcTypeChar, 5},
                                           {"RFCPACKED", kRfcTypePacked, 10, 2}});
  // Offsets by natural alignment: NUMC 0, CHAR4 12, INT4 as int2 14, DATA1
  // 16, ZEXTRA 76, PACKED 81; length 91 rounded up to 92.
  std::string in(92, '\0');
  std::memcpy(&in[0], "000000004711", 12);
  std::memcpy(&in[12], "WX", 2);
  int16_t small = -300;
  std::memcpy(&in[14], &small, 2);
  std::memcpy(&in[16], (std::string(55, 'd') + "TAILX").data(), 60);
  std::memcpy(&in[76], "extra", 5);
  std::memcpy(&in[81], "\x00\x00\x00\x00\x00\x00\x00\x12\x34\x5D", 10);
  StructureCall call = CallStructure(c.handle, kAllTypes, type, 92, in, {in}, type, 92);
  ASSERT_EQ(call.result, kRfcOk) << LastMessage();
  const std::string &echo = call.echo;
  EXPECT_EQ(echo.substr(0, 12), "000000004711") << "system's N10 padded on the left again";
  EXPECT_EQ(echo.substr(12, 2), "WX");
  int16_t back = 0;
  std::memcpy(&back, &echo[14], 2);
  EXPECT_EQ(back, -300) << "int2 to the system's int4 and back by value";
  EXPECT_EQ(echo.substr(16, 60), std::string(50, 'd') + std::string(10, ' '))
      << "cut to the system's 50, padded with blanks on the way back";
  EXPECT_EQ(echo.substr(76, 5), "     ") << "a field the system lacks comes back initial";
  EXPECT_EQ(echo.substr(81, 10), std::string("\x00\x00\x00\x00\x00\x00\x00\x12\x34\x5D", 10));
  ASSERT_EQ(call.rows.size(), 2u);
  EXPECT_EQ(call.rows[0], echo);
  EXPECT_EQ(call.rows[1], echo);
}

// A table without row type: its lines travel as characters, cut or padded
// with blanks to each side's line length.
TEST(SimDemo, UntypedTableLinesTakeTheReceiversLength) {
  TestConnection c;
  TestDefinition d = Define(c.handle, false, "ZALLTYPES");
  RfcTypeHandle type = InstallDefinition("ZALLTYPES", d);
  std::string line(100, 'L');
  StructureCall call = CallStructure(c.handle, kAllTypes, type, 168, Sample('A'), {line}, 0, 100);
  ASSERT_EQ(call.result, kRfcOk);
  ASSERT_EQ(call.rows.size(), 2u);
  EXPECT_EQ(call.rows[0].size(), 100u);
  EXPECT_EQ(call.rows[0], line);
  EXPECT_EQ(call.rows[1], Sample('A').substr(0, 100));
}

struct RaiseResult {
  int result;
  std::string exception;
  std::string key;
  std::string message;
};

RaiseResult Raise(RfcHandle handle, const std::string &name, const std::string &message,
                  bool split) {
  std::string exception = Fixed(name, 30), text = Fixed(message, 255);
  RfcParameter sending[] = {{"EXCEPTION", 9, kRfcTypeChar, 30, &exception[0]},
                            {"MESSAGE", 7, kRfcTypeChar, 255, &text[0]},
                            {}};
  RfcParameter *send = name.empty() ? &sending[2] : sending; // no import: the default
  RfcParameter receiving[] = {{}};
  RfcTable tables[] = {{}};
  char *handedBack = nullptr;
  RaiseResult r;
  if (split) {
    EXPECT_EQ(RfcCall(handle, "Z_RAISE_EXCEPTION", send, tables), kRfcOk);
    r.result = RfcReceive(handle, receiving, tables, &handedBack);
  } else {
    r.result =
        RfcCallReceive(handle, "Z_RAISE_EXCEPTION", send, receiving, tables, &handedBack);
  }
  r.exception = handedBack != nullptr ? handedBack : "";
  r.key = LastKey();
  r.message = LastMessage();
  return r;
}

TEST(SimDemo, AbapExceptionsWithKeyAndMessage) {
  TestConnection c;
  struct Case {
    const char *name;
    const char *message;
    bool split;
    int result;
    const char *key;
    const char *text;
  } cases[] = {
      {"", "", false, kRfcException, "EXAMPLE",
       "Exception EXAMPLE raised by Z_RAISE_EXCEPTION"},
      {"other", "Custom text", false, kRfcException, "OTHER", "Custom text"},
      {"EXAMPLE", "In two halves", true, kRfcException, "EXAMPLE", "In two halves"},
      {"NOT_DECLARED", "", false, kRfcSysException, "RAISE_EXCEPTION",
       "Function module Z_RAISE_EXCEPTION raised the undeclared exception NOT_DECLARED"},
  };
  for (const Case &k : cases) {
    RaiseResult r = Raise(c.handle, k.name, k.message, k.split);
    EXPECT_EQ(r.result, k.result) << k.name;
    EXPECT_EQ(r.exception, k.key) << k.name;
    EXPECT_EQ(r.key, k.key) << k.name;
    EXPECT_EQ(r.message, k.text) << k.name;
  }
}

TEST(SimDemo, AnExceptionLeavesExportsAndTablesAlone) {
  TestConnection c;
  std::string exception = Fixed("EXAMPLE", 30);
  std::string untouched(10, '#');
  TestTable table("UNRELATED", 4);
  table.Append("keep");
  RfcParameter sending[] = {{"EXCEPTION", 9, kRfcTypeChar, 30, &exception[0]}, {}};
  RfcParameter receiving[] = {{"NOT_AN_EXPORT", 13, kRfcTypeChar, 10, &untouched[0]}, {}};
  RfcTable tables[] = {{"UNRELATED", 9, 0, 4, table.itab, 0, 0}, {}};
  char *handedBack = nullptr;
  EXPECT_EQ(RfcCallReceive(c.handle, "Z_RAISE_EXCEPTION", sending, receiving, tables, &handedBack),
            kRfcException);
  EXPECT_EQ(untouched, std::string(10, '#'));
  ASSERT_EQ(table.Fill(), 1u);
  EXPECT_EQ(table.Line(1), "keep");
}

} // namespace
