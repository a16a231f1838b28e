// vortel -J and -j as scripts use them: the JSON that -J writes is read by
// Python's json module and by jq with the types a script expects (numbers
// as numbers with their digits, dates and times in ISO form or null, raw
// bytes as hexadecimal digits, texts as UTF-8 whatever the locale), and
// what jq makes of one call's result feeds the next call through -j: a
// structure echoed back gives the same values, a flight found gives the
// date of a DATE_RANGE and a booking committed with -K. A -j document
// that is no JSON, has the wrong shape, names what the function module
// lacks or holds a value that does not fit ends the command with 1 before
// the call, and -J then writes nothing.
#include "tests/support/scoped_environment.h"
#include "tests/support/vortel_process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A successful run of vortel; its standard output.
std::string Call(const std::vector<std::string> &words, const std::optional<std::string> &stdinText = std::nullopt) {
  TempDir dir;
  ProcessResult r = RunVortel(words, dir, stdinText);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(r.stderrText, "");
  return r.stdoutText;
}

std::vector<std::string> Words(const std::string &function, std::vector<std::string> more) {
  std::vector<std::string> words{"-c", kLogon, "-F", function};
  words.insert(words.end(), more.begin(), more.end());
  return words;
}

// Runs checks, Python code, with the documents (one a line, as -J writes
// them) read by Python's json module as docs, the first also as doc (a
// number with a point or an exponent as a decimal.Decimal, so that its
// digits are compared exactly); the checks' asserts must hold.
void ExpectPython(const std::string &document, const std::string &checks) {
  std::string program = "import json, sys, decimal, re\n"
                        "docs = [json.loads(line, parse_float=decimal.Decimal)"
                        " for line in sys.stdin.buffer.read().splitlines()]\n"
                        "doc = docs[0]\n" +
                        checks;
  ProcessResult r = RunProcess({"python3", "-c", program}, document);
  EXPECT_EQ(r.exitCode, 0) << "python3: " << r.stderrText << "\nthe document: " << document;
}

// jq's compact output for filter over document; with -e, a filter whose
// last value is false or null fails the test.
std::string Jq(const std::string &filter, const std::string &document) {
  ProcessResult r = RunProcess({"jq", "-e", "-c", filter}, document);
  EXPECT_EQ(r.exitCode, 0) << "jq " << filter << ": " << r.stderrText << "\nthe document: " << document;
  return r.stdoutText;
}

TEST(VortelJson, StfcStructureAsPythonAndJqReadIt) {
  // LC_ALL=C: the system's bytes pass as they are, so \xE4 is ISO-8859-1's
  // a-umlaut, which the JSON holds in UTF-8. Under wine a command line byte
  // beyond ASCII is not passed as it is, so there the text is plain ASCII.
  const bool ascii = CommandsAreWindows();
  std::string result = Call(Words("STFC_STRUCTURE", {"-I", ascii ? "IMPORTSTRUCT.RFCCHAR4=abc" : "IMPORTSTRUCT.RFCCHAR4=\xE4" "bc", "-I",
                                                     "IMPORTSTRUCT.RFCDATE=20250115", "-I",
                                                     "IMPORTSTRUCT.RFCTIME=235958", "-I", "IMPORTSTRUCT.RFCINT4=-7",
                                                     "-I", "IMPORTSTRUCT.RFCFLOAT=3.25", "-I",
                                                     "IMPORTSTRUCT.RFCHEX3=0A0B0C", "-J", "-"}));
  ExpectPython(result, std::string(ascii ? "first = 'a'\n" : "first = '\\u00e4'\n") + R"(
e = doc['ECHOSTRUCT']
assert e['RFCCHAR4'] == first + 'bc', e
assert e['RFCDATE'] == '2025-01-15' and e['RFCTIME'] == '23:59:58', e
assert type(e['RFCINT4']) is int and e['RFCINT4'] == -7, e
assert e['RFCFLOAT'] == decimal.Decimal('3.25'), e
assert e['RFCHEX3'] == '0A0B0C' and e['RFCCHAR1'] == '', e
assert type(e['RFCINT2']) is int and type(e['RFCINT1']) is int, e
assert isinstance(doc['RESPTEXT'], str) and doc['RESPTEXT'].startswith('SAP R/3'), doc
rows = doc['RFCTABLE']
assert isinstance(rows, list) and len(rows) >= 1, rows
assert all(set(row) == set(e) for row in rows), rows
assert set(doc) == {'ECHOSTRUCT', 'RESPTEXT', 'RFCTABLE'}, doc
)");
  EXPECT_EQ(Jq("[.ECHOSTRUCT | .RFCCHAR4, .RFCINT4, (.RFCFLOAT|type), .RFCDATE]", result),
            std::string("[\"") + (ascii ? "a" : "\xC3\xA4") + "bc\",-7,\"number\",\"2025-01-15\"]\n");
  EXPECT_EQ(Jq(".RFCTABLE | map(type) | unique", result), "[\"object\"]\n");
}

TEST(VortelJson, AllTypesKeepTheirDigitsAndInitialDatesAreNull) {
  std::string result = Call(Words("Z_VORTEL_ALL_TYPES", {"-I", "IMPORTSTRUCT.RFCPACKED=-12.3", "-I",
                                                         "IMPORTSTRUCT.RFCNUMC=42", "-I",
                                                         "IMPORTSTRUCT.RFCINT1=255", "-J", "-"}));
  // The packed field's two decimals, digit for digit, as R/3 holds them.
  EXPECT_NE(result.find("\"RFCPACKED\":-12.30"), std::string::npos) << result;
  ExpectPython(result, R"(
e = doc['ECHOSTRUCT']
assert str(e['RFCPACKED']) == '-12.30', e
assert e['RFCNUMC'] == '0000000042', e
assert e['RFCINT1'] == 255 and type(e['RFCINT1']) is int, e
assert e['RFCDATE'] is None and e['RFCTIME'] is None, e
)");
  EXPECT_EQ(Jq(".ECHOSTRUCT | [(.RFCPACKED|type), (.RFCNUMC|type), .RFCDATE]", result),
            "[\"number\",\"string\",null]\n");
}

// One call's ECHOSTRUCT, made IMPORTSTRUCT by jq, comes back the same.
TEST(VortelJson, AnEchoedStructureRoundTripsThroughJ) {
  const struct {
    const char *function;
    std::vector<std::string> imports;
  } kCases[] = {
      {"STFC_STRUCTURE",
       {"-I", "IMPORTSTRUCT.RFCCHAR4=\xE4" "b\"\\", "-I", "IMPORTSTRUCT.RFCDATE=20251231", "-I",
        "IMPORTSTRUCT.RFCFLOAT=-1.5E-7", "-I", "IMPORTSTRUCT.RFCINT2=-32768", "-I", "IMPORTSTRUCT.RFCHEX3=FFFE00",
        "-I", "IMPORTSTRUCT.RFCDATA1= lead and tab\t"}},
      {"Z_VORTEL_ALL_TYPES",
       {"-I", "IMPORTSTRUCT.RFCPACKED=9999999999999.99", "-I", "IMPORTSTRUCT.RFCNUMC=0000000001", "-I",
        "IMPORTSTRUCT.RFCTIME=000001"}},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.function);
    std::vector<std::string> first = c.imports;
    first.insert(first.end(), {"-J", "-"});
    std::string once = Call(Words(c.function, first));
    std::string imports = Jq("{IMPORTSTRUCT: .ECHOSTRUCT}", once);
    std::string twice = Call(Words(c.function, {"-j", "-", "-J", "-"}), imports);
    // Every value with its type and its digits as written.
    ExpectPython(once + twice, R"(
exact = lambda s: {k: (type(v).__name__, str(v)) for k, v in s.items()}
assert exact(docs[0]['ECHOSTRUCT']) == exact(docs[1]['ECHOSTRUCT']), docs
)");
  }
}

// The date of the first flight of LH that one call finds is, through jq,
// the DATE_RANGE of the next; every flight it lists is of that day.
TEST(VortelJson, FlightListOfADateRangeFromTheResultOfAnother) {
  std::string all = Call(Words("BAPI_FLIGHT_GETLIST", {"-j", "-", "-J", "-"}), "{\"AIRLINE\": \"LH\"}");
  std::string query =
      Jq("{AIRLINE: \"LH\", DATE_RANGE: [{SIGN: \"I\", OPTION: \"EQ\", LOW: .FLIGHT_LIST[0].FLIGHTDATE}]}", all);
  std::string day = Call(Words("BAPI_FLIGHT_GETLIST", {"-j", "-", "-J", "-"}), query);
  ExpectPython(all + day, R"(
date = docs[0]['FLIGHT_LIST'][0]['FLIGHTDATE']
assert re.fullmatch(r'\d{4}-\d\d-\d\d', date), date
flights = docs[1]['FLIGHT_LIST']
assert 1 <= len(flights) <= len(docs[0]['FLIGHT_LIST']), flights
for f in flights:
    assert f['AIRLINEID'] == 'LH' and f['FLIGHTDATE'] == date, f
    assert isinstance(f['PRICE'], decimal.Decimal) and f['PRICE'] > 0, f
    assert re.fullmatch(r'\d\d:\d\d:\d\d', f['DEPTIME']), f
    assert isinstance(f['CONNECTID'], str), f
assert isinstance(docs[1]['RETURN'], list) and all(isinstance(m['TYPE'], str) for m in docs[1]['RETURN'])
)");
}

// A booking from a -j object that jq made of a flight the list found,
// committed with -K: its number is a numeric text, its price a number. A
// flight before the system's date, or whose economy class is full, keeps
// nothing (3); the next is tried.
TEST(VortelJson, ABookingFromJsonCommittedWithK) {
  std::string all = Call(Words("BAPI_FLIGHT_GETLIST", {"-j", "-", "-J", "-"}), "{\"AIRLINE\": \"LH\"}");
  constexpr int kFlightsTried = 10;
  for (int i = 0; i < kFlightsTried; ++i) {
    std::string booking = Jq(".FLIGHT_LIST[" + std::to_string(i) +
                                 "] | {BOOKING_DATA: {AIRLINEID, CONNECTID, FLIGHTDATE, "
                                 "CUSTOMERID: \"1\", AGENCYNUM: \"100\", CLASS: \"Y\", PASSNAME: \"Ada Lovelace\"}}",
                             all);
    TempDir dir;
    ProcessResult r = RunVortel(Words("BAPI_FLBOOKING_CREATEFROMDATA", {"-j", "-", "-J", "-", "-K"}), dir, booking);
    if (r.exitCode == 3)
      continue;
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    ExpectPython(r.stdoutText, R"(
assert re.fullmatch(r'\d{8}', doc['BOOKINGNUMBER']) and int(doc['BOOKINGNUMBER']) > 0, doc
assert doc['AIRLINEID'] == 'LH', doc
assert isinstance(doc['TICKET_PRICE']['PRICE'], decimal.Decimal), doc
assert all(m['TYPE'] not in ('E', 'A') for m in doc['RETURN']), doc
)");
    return;
  }
  ADD_FAILURE() << "no flight of the first " << kFlightsTried << " had a free seat";
}

// JSON is UTF-8 whatever the locale: under LC_ALL=C the -j text reaches R/3
// as ISO-8859-1 (the delimited output shows its byte), and under a UTF-8
// locale -J writes the same UTF-8 as under C.
TEST(VortelJson, TextsAreUtf8WhateverTheLocale) {
  std::string named = Call(Words("STFC_STRUCTURE", {"-j", "-", "-O", "ECHOSTRUCT,w=-", "-D", ";"}),
                           "{\"IMPORTSTRUCT\": {\"RFCCHAR4\": \"\\u00e4\xC3\xB6\"}}");
  EXPECT_NE(named.find(";\xE4\xF6;"), std::string::npos) << named;
  std::vector<std::string> words = Words("STFC_STRUCTURE", {"-I", "IMPORTSTRUCT.RFCCHAR4=\xC3\xA4", "-J", "-"});
  ScopedEnvironment utf8("LC_ALL", "C.UTF-8");
  if (CommandsAreWindows())
    GTEST_SKIP() << "wine gives the Windows build the ANSI code page 1252 under C.UTF-8, not UTF-8";
  EXPECT_EQ(Jq(".ECHOSTRUCT.RFCCHAR4", Call(words)), "\"\xC3\xA4\"\n");
}

// -J beside -O and -T, all to files; a -J file that cannot be written
// makes the exit code 2 after a call that ran.
TEST(VortelJson, JStandsBesideOAndT) {
  TempDir dir;
  ProcessResult r = RunVortel(Words("STFC_STRUCTURE", {"-I", "IMPORTSTRUCT.RFCINT4=5", "-O", "ECHOSTRUCT,w=e.txt",
                                                       "-T", "RFCTABLE,w=t.txt", "-D", ";", "-J", "all.json"}),
                              dir);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  FileMap files = ReadFiles(dir.path());
  EXPECT_NE(files["e.txt"].find(";5;"), std::string::npos) << files["e.txt"];
  EXPECT_FALSE(files["t.txt"].empty());
  EXPECT_EQ(Jq("[.ECHOSTRUCT.RFCINT4, (.RFCTABLE|length) > 0]", files["all.json"]), "[5,true]\n");
  ExpectVortelCase({"-J into a folder that does not exist",
                    Words("STFC_CONNECTION", {"-J", "no/such/folder.json"}), {}, {}, 2, "",
                    "ERROR: Cannot open file no/such/folder.json.\n", {}});
}

// Each ends with 1 before the call (or at it), naming what is wrong, and
// the -J file is not written.
TEST(VortelJson, RefusedDocumentsStopBeforeTheCall) {
  const struct {
    const char *title;
    std::string document;
    std::vector<std::string> more;
    std::string message;
  } kCases[] = {
      {"no JSON", "{\"IMPORTSTRUCT\": ", {}, "ERROR: File in.json is no JSON: byte 18: the document ends where a value is expected.\n"},
      {"no UTF-8", "{\"IMPORTSTRUCT\": {\"RFCCHAR4\": \"\xE4\"}}", {}, "ERROR: File in.json is no JSON: byte 32: a string holds bytes that are no UTF-8.\n"},
      {"an array", "[{\"IMPORTSTRUCT\": {}}]", {}, "ERROR: File in.json holds an array, not an object of parameters.\n"},
      {"an export", "{\"ECHOSTRUCT\": {}}", {}, "ERROR: File in.json names ECHOSTRUCT, which is no import or table parameter of STFC_STRUCTURE.\n"},
      {"a field the structure lacks", "{\"IMPORTSTRUCT\": {\"NOPE\": 1}}", {}, "ERROR: Parameter IMPORTSTRUCT has no field NOPE.\n"},
      {"a field the table lacks", "{\"RFCTABLE\": [{\"NOPE\": 1}]}", {}, "ERROR: Table RFCTABLE has no field NOPE.\n"},
      {"a text too long", "{\"IMPORTSTRUCT\": {\"RFCCHAR4\": \"abcde\"}}", {}, "ERROR: Value for parameter IMPORTSTRUCT field RFCCHAR4 is longer than 4 characters.\n"},
      {"a number out of range", "{\"RFCTABLE\": [{}, {\"RFCINT2\": 40000}]}", {}, "ERROR: Value for table RFCTABLE field RFCINT2 is out of range: the field holds -32768 to 32767.\n"},
      {"a date of another form", "{\"IMPORTSTRUCT\": {\"RFCDATE\": \"2025-1-15\"}}", {}, "ERROR: Value for parameter IMPORTSTRUCT field RFCDATE is longer than 8 characters.\n"},
      {"a structure as a number", "{\"IMPORTSTRUCT\": 5}", {}, "ERROR: Value for parameter IMPORTSTRUCT is a number, not an object of its fields.\n"},
      {"a table as an object", "{\"RFCTABLE\": {}}", {}, "ERROR: Value for table RFCTABLE is an object, not an array of rows.\n"},
      {"a row as a string", "{\"RFCTABLE\": [\"a\"]}", {}, "ERROR: Value for table RFCTABLE is a string, not an object of a row's fields.\n"},
      {"a value as true", "{\"IMPORTSTRUCT\": {\"RFCINT4\": true}}", {}, "ERROR: Value for parameter IMPORTSTRUCT field RFCINT4 is a truth value, not a string, a number or null.\n"},
      {"a value with a NUL", "{\"IMPORTSTRUCT\": {\"RFCCHAR4\": \"a\\u0000\"}}", {}, "ERROR: Value for parameter IMPORTSTRUCT field RFCCHAR4 holds a NUL byte.\n"},
      {"also given by -I", "{\"IMPORTSTRUCT\": {\"RFCINT4\": 1}}", {"-I", "importstruct.RFCINT2=2"}, "ERROR: Parameter IMPORTSTRUCT is given both by -j and by -I.\n"},
      {"also given by -T r=", "{\"RFCTABLE\": []}", {"-T", "rfctable,r=in.json"}, "ERROR: Table RFCTABLE is given both by -j and by -T r=.\n"},
  };
  for (const auto &c : kCases) {
    std::vector<std::string> words = Words("STFC_STRUCTURE", {"-j", "in.json", "-J", "out.json"});
    words.insert(words.end(), c.more.begin(), c.more.end());
    ExpectVortelCase({c.title, words, {{"in.json", c.document}}, {}, 1, "", c.message, {}});
  }
  ExpectVortelCase({"a file that is not there", Words("STFC_STRUCTURE", {"-j", "none.json", "-J", "out.json"}),
                    {}, {}, 1, "", "ERROR: Cannot open file none.json.\n", {}});
}

// Names do not depend on case, so a member given under two cases is one
// member given twice: refused, whichever level it is at.
TEST(VortelJson, AMemberGivenTwiceUnderTwoCasesIsRefused) {
  const struct {
    const char *title;
    const char *function;
    std::string document;
    std::string message;
  } kCases[] = {
      {"parameters", "STFC_CONNECTION", "{\"REQUTEXT\":\"j\",\"requtext\":\"k\"}",
       "ERROR: File in.json names REQUTEXT twice, as \"REQUTEXT\" and \"requtext\": names do not depend on case.\n"},
      {"parameters apart", "STFC_STRUCTURE", "{\"importStruct\": {}, \"RFCTABLE\": [], \"ImportStruct\": null}",
       "ERROR: File in.json names IMPORTSTRUCT twice, as \"importStruct\" and \"ImportStruct\": names do not depend on case.\n"},
      {"fields of a structure", "STFC_STRUCTURE", "{\"IMPORTSTRUCT\": {\"RFCINT4\": 1, \"rfcInt4\": 2}}",
       "ERROR: File in.json names field RFCINT4 of parameter IMPORTSTRUCT twice, as \"RFCINT4\" and \"rfcInt4\": "
       "names do not depend on case.\n"},
      {"fields of a row", "STFC_STRUCTURE", "{\"RFCTABLE\": [{\"RFCINT4\": 1}, {\"rfcchar4\": \"a\", \"RFCChar4\": \"b\"}]}",
       "ERROR: File in.json names field RFCCHAR4 of table RFCTABLE in row 2 twice, as \"rfcchar4\" and \"RFCChar4\": "
       "names do not depend on case.\n"},
  };
  for (const auto &c : kCases) {
    ExpectVortelCase({c.title, Words(c.function, {"-j", "in.json", "-J", "out.json"}), {{"in.json", c.document}}, {},
                      1, "", c.message, {}});
  }
}

// -j reads a document a piece at a time and holds one parameter or row of
// it: what goes beyond a limit is refused where it goes beyond, naming the
// file and the limit, and an endless device at its first byte.
TEST(VortelJson, DocumentsBeyondTheLimitsAreRefusedWhereTheyGoBeyond) {
  const std::string kTail = ", the most -j takes.\n";
  std::string ones;
  while (ones.size() <= 2097152)
    ones += "1,";
  const struct {
    const char *title;
    std::string document;
    std::string message;
  } kCases[] = {
      {"a string of 1048577 bytes",
       "{\"IMPORTSTRUCT\": {\"RFCCHAR4\": \"" + std::string(1048577, 'a') + "\"}}",
       "ERROR: File in.json holds a string or number longer than 1048576 bytes (byte 1048608)" + kTail},
      {"a string of 1048576 bytes is read, and refused by its field",
       "{\"IMPORTSTRUCT\": {\"RFCCHAR4\": \"" + std::string(1048576, 'a') + "\"}}",
       "ERROR: Value for parameter IMPORTSTRUCT field RFCCHAR4 is longer than 4 characters.\n"},
      {"a number of 1048577 digits", "{\"IMPORTSTRUCT\": {\"RFCINT4\": " + std::string(1048577, '7') + "}}",
       "ERROR: File in.json holds a string or number longer than 1048576 bytes (byte 1048606)" + kTail},
      {"a row beyond 2097152 bytes", "{\"RFCTABLE\": [{\"RFCDATA1\": [" + ones + "1]}]}",
       "ERROR: File in.json holds a parameter or row longer than 2097152 bytes (byte 2097169)" + kTail},
      {"a parameter beyond 2097152 bytes", "{\"IMPORTSTRUCT\": {\"RFCDATA1\": [" + ones + "1]}}",
       "ERROR: File in.json holds a parameter or row longer than 2097152 bytes (byte 2097172)" + kTail},
  };
  for (const auto &c : kCases)
    ExpectVortelCase({c.title, Words("STFC_STRUCTURE", {"-j", "in.json"}), {{"in.json", c.document}}, {}, 1, "",
                      c.message, {}});
  if (CommandsAreWindows())
    GTEST_SKIP() << "Windows has no /dev/zero";
  ExpectVortelCase({"/dev/zero", Words("STFC_STRUCTURE", {"-j", "/dev/zero"}), {}, {}, 1, "",
                    "ERROR: File /dev/zero is no JSON: byte 1: a value is expected here.\n", {}});
}

TEST(VortelJson, NothingIsWrittenWhenTheCallFails) {
  TempDir dir;
  ProcessResult r = RunVortel(Words("Z_RAISE_EXCEPTION", {"-j", "-", "-J", "out.json"}), dir,
                              "{\"EXCEPTION\": \"OTHER\", \"MESSAGE\": \"no\"}");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.stderrText.find("OTHER"), std::string::npos) << r.stderrText;
  EXPECT_EQ(ReadFiles(dir.path()), FileMap{});
}

} // namespace
