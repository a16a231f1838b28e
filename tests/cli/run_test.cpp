// vortel run as a process: the road from logon to the call and its every
// failure, the import values, and the exit codes that tell a script whether
// the function module was called (1: stopped before or at the call; 2: the
// call ran but an output failed).
#include "tests/support/vortel_process.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Each failure of the road, in order; outputs requested with them must not
// appear when the run stops before or at the call.
const VortelCase kStops[] = {
    {"no connection parameters", {"-F", "STFC_CONNECTION"}, {}, {}, 1, "",
     "ERROR: No connection parameters given (-c).\nvortel -h prints the usage.\n", {}},
    {"logon refused",
     {"-c", "CLIENT=800 USER=DEMO PASSWD=wrong", "-F", "STFC_CONNECTION", "-O", "ECHOTEXT,w=e.txt"},
     {}, {}, 1, "",
     "RFC_ERROR_LOGON_FAILURE\nName or password is incorrect (repeat logon)\n", {}},
    {"no function module named", {"-c", kLogon, "-O", "ECHOTEXT,w=e.txt"}, {}, {}, 1, "",
     "ERROR: No function module given (-F).\nvortel -h prints the usage.\n", {}},
    {"no such function module",
     {"-c", kLogon, "-F", "NO_SUCH_FUNCTION"}, {}, {}, 1, "",
     "FU_NOT_FOUND\nFunction module NO_SUCH_FUNCTION not found\n", {}},
    {"unknown import names the parameter part alone",
     {"-c", kLogon, "-F", "STFC_STRUCTURE", "-I", "S.F=1"}, {}, {}, 1, "",
     "ERROR: Unknown parameter S.\n", {}},
    {"value rejected by an element names the parameter and the field",
     {"-c", kLogon, "-F", "STFC_STRUCTURE", "-I", "IMPORTSTRUCT.RFCHEX3=zz"}, {}, {}, 1, "",
     "ERROR: Value for parameter IMPORTSTRUCT field RFCHEX3 is no valid value of its type.\n", {}},
    {"element the structure lacks",
     {"-c", kLogon, "-F", "STFC_STRUCTURE", "-I", "importstruct.NOSUCH=1"}, {}, {}, 1, "",
     "ERROR: Parameter IMPORTSTRUCT has no field NOSUCH.\n", {}},
    {"a rejected import stops before any input file is opened",
     {"-c", kLogon, "-F", "STFC_STRUCTURE", "-T", "RFCTABLE,r=missing.txt", "-I",
      "IMPORTSTRUCT.RFCHEX3=zz"},
     {}, {}, 1, "", "ERROR: Value for parameter IMPORTSTRUCT field RFCHEX3 is no valid value of its type.\n", {}},
    {"input for a table the function module lacks stops before the call",
     {"-c", kLogon, "-F", "STFC_STRUCTURE", "-T", "NOSUCH,r=in.txt", "-T", "OTHER,w=o.txt"},
     {{"in.txt", "RFCCHAR4\nABCD\n"}}, {}, 1, "", "ERROR: Unknown table parameter NOSUCH.\n", {}},
    {"input file cannot be opened",
     {"-c", kLogon, "-F", "STFC_STRUCTURE", "-T", "RFCTABLE,r=missing.txt,w=t.txt"}, {}, {}, 1, "",
     "ERROR: Cannot open file missing.txt.\n", {}},
    {"input header names no field of the table",
     {"-c", kLogon, "-F", "STFC_STRUCTURE", "-T", "RFCTABLE,r=in.txt,w=t.txt"},
     {{"in.txt", "RFCCHAR4 NOSUCH\nABCD\nx\n"}}, {}, 1, "",
     "ERROR: The header of file in.txt names NOSUCH, which is no field of table RFCTABLE.\n", {}},
    {"the call ends in an exception",
     {"-c", kLogon, "-F", "Z_RAISE_EXCEPTION", "-I", "MESSAGE=went wrong", "-O", "X,w=x.txt"}, {},
     {}, 1, "", "EXAMPLE\nwent wrong\n", {}},
    {"the user may not call the function module",
     {"-c", "CLIENT=800 USER=LIMITED PASSWD=limited", "-F", "STFC_CONNECTION"}, {}, {}, 1, "",
     "RFC_NO_AUTHORITY\nNo RFC authorization for function module STFC_CONNECTION\n", {}},
};

TEST(VortelRun, StopsBeforeOrAtTheCallWithExitCode1) {
  for (const VortelCase &c : kStops)
    ExpectVortelCase(c);
}

// A value that its field would cut or misread stops the run before the call,
// naming the parameter or table, the field and its length; blanks beyond
// the field are no part of the value.
const std::string kOptionsLine = "CARRID <> 'SQ' AND CARRID <> 'UA' AND CARRID <> 'AA' AND CARRID <> 'LH' "
                                 "AND CARRID <> 'AF' AND CARRID <> 'DL'";

const VortelCase kValuesRefused[] = {
    {"an import value longer than its parameter",
     {"-c", kLogon, "-F", "STFC_CONNECTION", "-I", "REQUTEXT=" + std::string(303, 'x')}, {}, {}, 1, "",
     "ERROR: Value for parameter REQUTEXT is longer than 255 characters.\n", {}},
    {"blanks beyond the parameter are dropped",
     {"-c", kLogon, "-F", "STFC_CONNECTION", "-I", "REQUTEXT=ab" + std::string(300, ' '), "-O",
      "ECHOTEXT,w=-"},
     {}, {}, 0, "ab" + std::string(253, ' '), "", {}},
    {"an element value longer than its element",
     {"-c", kLogon, "-F", "STFC_STRUCTURE", "-I", "IMPORTSTRUCT.RFCCHAR4=ABCDE"}, {}, {}, 1, "",
     "ERROR: Value for parameter IMPORTSTRUCT field RFCCHAR4 is longer than 4 characters.\n", {}},
    {"a table name with another after the blanks",
     {"-c", kLogon, "-F", "RFC_READ_TABLE", "-I", "QUERY_TABLE=SCARR" + std::string(25, ' ') + "SBOOK"},
     {}, {}, 1, "", "ERROR: Value for parameter QUERY_TABLE is longer than 30 characters.\n", {}},
    {"an integer import that is no number",
     {"-c", kLogon, "-F", "RFC_READ_TABLE", "-I", "QUERY_TABLE=SCARR", "-I", "ROWCOUNT=abc"}, {}, {},
     1, "", "ERROR: Value for parameter ROWCOUNT is no valid value of its type.\n", {}},
    {"an integer import with more after the number",
     {"-c", kLogon, "-F", "RFC_READ_TABLE", "-I", "QUERY_TABLE=SCARR", "-I", "ROWSKIPS=1x"}, {}, {}, 1,
     "", "ERROR: Value for parameter ROWSKIPS is no valid value of its type.\n", {}},
    {"an integer import in hexadecimal",
     {"-c", kLogon, "-F", "RFC_READ_TABLE", "-I", "QUERY_TABLE=SCARR", "-I", "ROWCOUNT=0x10"}, {}, {},
     1, "", "ERROR: Value for parameter ROWCOUNT is no valid value of its type.\n", {}},
    {"an input line longer than its field",
     {"-c", kLogon, "-F", "RFC_READ_TABLE", "-I", "QUERY_TABLE=SCARR", "-T", "OPTIONS,r=o.txt", "-T",
      "DATA,w=-"},
     {{"o.txt", "TEXT\n" + kOptionsLine + "\n"}}, {}, 1, "",
     "ERROR: Value for table OPTIONS field TEXT is longer than 72 characters.\n", {}},
    {"a NUL byte in an input line",
     {"-c", kLogon, "-F", "STFC_STRUCTURE", "-T", "RFCTABLE,r=in.txt,w=-"},
     {{"in.txt", std::string("RFCCHAR4\nA\0BC\n", 13)}}, {}, 1, "",
     "ERROR: Value for table RFCTABLE field RFCCHAR4 holds a NUL byte.\n", {}},
    {"an endless header of NUL bytes stops at its first",
     {"-c", kLogon, "-F", "RFC_READ_TABLE", "-T", "OPTIONS,r=/dev/zero"}, {}, {}, 1, "",
     "ERROR: The header of file /dev/zero holds a NUL byte.\n", {}},
    {"an input line that is no value of its field's type",
     {"-c", kLogon, "-F", "STFC_STRUCTURE", "-T", "RFCTABLE,r=in.txt,w=-"},
     {{"in.txt", "RFCINT4\n12abc\n"}}, {}, 1, "",
     "ERROR: Value for table RFCTABLE field RFCINT4 is no valid value of its type.\n", {}},
};

TEST(VortelRun, ValuesTheFieldWouldCutOrMisreadStopBeforeTheCall) {
  for (const VortelCase &c : kValuesRefused)
    ExpectVortelCase(c);
}

// A number its field cannot hold is refused before the call, naming the
// field and what it holds, whichever way it comes in; rounding to the
// field's decimals stays, and a value that fits once rounded is taken.
std::vector<std::string> AllTypes(const std::string &element, const std::string &value) {
  return {"-c", kLogon, "-F", "Z_VORTEL_ALL_TYPES", "-I", "IMPORTSTRUCT." + element + "=" + value, "-O",
          "ECHOSTRUCT,w=-", "-D", ";"};
}
std::string OutOfRange(const std::string &field, const std::string &range) {
  return "ERROR: Value for parameter IMPORTSTRUCT field " + field +
         " is out of range: the field holds " + range + ".\n";
}
const std::string kInt2 = "-32768 to 32767";
const std::string kPacked = "-9999999999999.99 to 9999999999999.99";

const VortelCase kNumbersThatDoNotFit[] = {
    {"a 2-byte integer above its range", AllTypes("RFCINT2", "40000"), {}, {}, 1, "",
     OutOfRange("RFCINT2", kInt2), {}},
    {"a 2-byte integer below its range", AllTypes("RFCINT2", "-32769"), {}, {}, 1, "",
     OutOfRange("RFCINT2", kInt2), {}},
    {"a 2-byte integer that rounds beyond it", AllTypes("RFCINT2", "32767.5"), {}, {}, 1, "",
     OutOfRange("RFCINT2", kInt2), {}},
    {"a trailing minus counts", AllTypes("RFCINT2", "32769-"), {}, {}, 1, "",
     OutOfRange("RFCINT2", kInt2), {}},
    {"a 4-byte integer above its range", AllTypes("RFCINT4", "3000000000"), {}, {}, 1, "",
     OutOfRange("RFCINT4", "-2147483648 to 2147483647"), {}},
    {"a 1-byte integer holds no sign", AllTypes("RFCINT1", "-1"), {}, {}, 1, "",
     OutOfRange("RFCINT1", "0 to 255"), {}},
    {"a 1-byte integer above 255", AllTypes("RFCINT1", "256"), {}, {}, 1, "",
     OutOfRange("RFCINT1", "0 to 255"), {}},
    {"a packed number with one digit too many", AllTypes("RFCPACKED", "99999999999999.99"), {}, {},
     1, "", OutOfRange("RFCPACKED", kPacked), {}},
    {"a packed number that rounds up beyond its digits", AllTypes("RFCPACKED", "9999999999999.995"),
     {}, {}, 1, "", OutOfRange("RFCPACKED", kPacked), {}},
    {"an integer import parameter",
     {"-c", kLogon, "-F", "RFC_READ_TABLE", "-I", "QUERY_TABLE=SCARR", "-I", "ROWCOUNT=3000000000"},
     {}, {}, 1, "",
     "ERROR: Value for parameter ROWCOUNT is out of range: the field holds -2147483648 to "
     "2147483647.\n",
     {}},
    {"a value of an input table file",
     {"-c", kLogon, "-F", "STFC_STRUCTURE", "-T", "RFCTABLE,r=in.txt"},
     {{"in.txt", "RFCINT2\n40000\n"}}, {}, 1, "",
     "ERROR: Value for table RFCTABLE field RFCINT2 is out of range: the field holds " + kInt2 + ".\n",
     {}},
};

TEST(VortelRun, NumbersTheirFieldCannotHoldStopBeforeTheCall) {
  for (const VortelCase &c : kNumbersThatDoNotFit)
    ExpectVortelCase(c);
}

// The edges of each range are taken, and so is a value that fits once
// rounded to the field's decimals; the echo shows what R/3 received.
TEST(VortelRun, NumbersThatFitOnceRoundedAreSent) {
  const struct {
    const char *element;
    const char *value;
    size_t position; // of the element in the echoed line
    const char *echoed;
  } kCases[] = {
      {"RFCINT2", "32767", 2, "32767"},
      {"RFCINT2", "-32768", 2, "-32768"},
      {"RFCINT2", "32766.5", 2, "32767"},
      {"RFCINT1", "255", 3, "255"},
      {"RFCINT4", "2147483648-", 5, "-2147483648"},
      {"RFCPACKED", "9999999999999.99", 13, "9999999999999.990000"},
      {"RFCPACKED", "-1.234", 13, "-1.230000"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(std::string(c.element) + "=" + c.value);
    TempDir dir;
    ProcessResult r = RunVortel(AllTypes(c.element, c.value), dir);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    std::vector<std::string> fields;
    std::string line = r.stdoutText.substr(0, r.stdoutText.find_first_of("\r\n"));
    for (size_t start = 0, end; start <= line.size(); start = end + 1) {
      end = std::min(line.find(';', start), line.size());
      fields.push_back(line.substr(start, end - start));
    }
    ASSERT_GT(fields.size(), c.position);
    EXPECT_EQ(fields[c.position], c.echoed);
  }
}

// Raw bytes from an odd count of hexadecimal digits are filled from the
// left, as ABAP moves a text into a raw field: the last digit is a high
// half. The same through -I, through -j and through a -j row; -J shows the
// bytes R/3 echoed.
TEST(VortelRun, RawBytesOfAnOddCountOfDigitsAreFilledFromTheLeft) {
  const struct {
    const char *text;
    const char *sent;
  } kCases[] = {
      {"A1B", "A1B000"}, {"a", "A00000"}, {"A1B2C", "A1B2C0"}, {"A1B0", "A1B000"},
      {"A1B  ", "A1B000"}, {"0a0b0c", "0A0B0C"},
  };
  for (const auto &c : kCases) {
    const std::string echoed = std::string("\"RFCHEX3\":\"") + c.sent + "\"";
    const struct {
      const char *way;
      std::vector<std::string> words;
      std::string document;
    } kWays[] = {
        {"-I", {"-I", std::string("IMPORTSTRUCT.RFCHEX3=") + c.text}, ""},
        {"-j", {"-j", "-"}, std::string("{\"IMPORTSTRUCT\": {\"RFCHEX3\": \"") + c.text + "\"}}"},
        {"-j row", {"-j", "-"}, std::string("{\"RFCTABLE\": [{\"RFCHEX3\": \"") + c.text + "\"}]}"},
    };
    for (const auto &way : kWays) {
      SCOPED_TRACE(std::string(way.way) + " " + c.text);
      std::vector<std::string> words{"-c", kLogon, "-F", "STFC_STRUCTURE", "-J", "-"};
      words.insert(words.end(), way.words.begin(), way.words.end());
      TempDir dir;
      ProcessResult r = RunVortel(words, dir, way.document);
      EXPECT_EQ(r.exitCode, 0) << r.stderrText;
      EXPECT_NE(r.stdoutText.find(echoed), std::string::npos) << r.stdoutText;
    }
  }
}

// After the call every output request is tried; one that fails is reported
// and makes the exit code 2, the others are written all the same.
const VortelCase kOutputFailures[] = {
    {"unknown table after the call",
     {"-c", kLogon, "-F", "STFC_CONNECTION", "-I", "REQUTEXT=hi", "-D", ",", "-T", "NOSUCH,w=t.txt",
      "-O", "ECHOTEXT,w=e.txt"},
     {}, {}, 2, "", "ERROR: Unknown table parameter NOSUCH.\n", {{"e.txt", "hi\n"}}},
    {"unknown export after the call",
     {"-c", kLogon, "-F", "STFC_CONNECTION", "-I", "REQUTEXT=hi", "-D", ",", "-O", "ECHOTEXT,w=e.txt",
      "-O", "NOSUCH,w=n.txt"},
     {}, {}, 2, "", "ERROR: Unknown parameter NOSUCH.\n", {{"e.txt", "hi\n"}}},
    {"structure description file cannot be opened: its data file is skipped",
     {"-c", kLogon, "-F", "STFC_CONNECTION", "-I", "REQUTEXT=hi", "-D", ",", "-O",
      "ECHOTEXT,s=nodir/s.txt,w=e.txt", "-O", "RESPTEXT,s=r.txt"},
     {}, {}, 2, "", "ERROR: Cannot open file nodir/s.txt.\n", {{"r.txt", "RESPTEXT,255,0,0,0,255,\n"}}},
    {"data file cannot be opened",
     {"-c", kLogon, "-F", "STFC_CONNECTION", "-I", "REQUTEXT=hi", "-D", ",", "-O",
      "ECHOTEXT,s=s.txt,w=nodir/e.txt"},
     {}, {}, 2, "", "ERROR: Cannot open file nodir/e.txt.\n", {{"s.txt", "ECHOTEXT,255,0,0,0,255,\n"}}},
    {"a full disk: the write fails",
     {"-c", kLogon, "-F", "STFC_CONNECTION", "-I", "REQUTEXT=hi", "-D", ",", "-O",
      "ECHOTEXT,s=/dev/full,w=e.txt", "-O", "RESPTEXT,w=/dev/full"},
     {}, {}, 2, "", "ERROR: Cannot write file /dev/full.\nERROR: Cannot write file /dev/full.\n",
     {{"e.txt", "hi\n"}}},
};

TEST(VortelRun, OutputFailuresAfterTheCallGiveExitCode2) {
  for (const VortelCase &c : kOutputFailures)
    ExpectVortelCase(c);
}

// No file has the empty name: it cannot be opened, so its request's data
// file is not written either, as for any other name that cannot be opened.
const VortelCase kEmptyNames[] = {
    {"an empty structure description name skips the data",
     {"-c", kLogon, "-F", "STFC_CONNECTION", "-I", "REQUTEXT=hi", "-D", ";", "-O", "ECHOTEXT,s=,w=-"}, {}, {},
     2, "", "ERROR: Cannot open file .\n", {}},
    {"an empty data file name, binary form",
     {"-c", kLogon, "-F", "STFC_CONNECTION", "-I", "REQUTEXT=hi", "-O", "ECHOTEXT,w=", "-O", "RESPTEXT,s=r.txt"},
     {}, {}, 2, "", "ERROR: Cannot open file .\n", {{"r.txt", "RESPTEXT,255,0,0,0,255,\n"}}},
    {"an empty data file name of a table, delimited",
     {"-c", kLogon, "-F", "STFC_STRUCTURE", "-D", ";", "-T", "RFCTABLE,w="}, {}, {}, 2, "",
     "ERROR: Cannot open file .\n", {}},
};

TEST(VortelRun, AnEmptyOutputFileNameCannotBeOpened) {
  for (const VortelCase &c : kEmptyNames)
    ExpectVortelCase(c);
}

// Standard output that cannot take the data (a full disk behind a
// redirection) is a failed write as well.
TEST(VortelRun, FullStandardOutputGivesExitCode2) {
  TempDir dir;
  std::string command = CommandPath("vortel") + " -c '" + kLogon +
                        "' -F STFC_CONNECTION -I REQUTEXT=hi -D , -O ECHOTEXT,w=- >/dev/full";
  ProcessResult r = RunProcess({"sh", "-c", command}, std::nullopt, dir.path().string());
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.stderrText, PlatformText("ERROR: Cannot write file -.\n"));
}

const VortelCase kRuns[] = {
    {"connection and function module only: called, nothing written",
     {"-c", kLogon, "-F", "STFC_CONNECTION"}, {}, {}, 0, "", "", {}},
    {"an element part of a scalar parameter is ignored",
     {"-c", kLogon, "-F", "stfc_connection", "-I", "requtext.X=5", "-D", ",", "-O", "ECHOTEXT,w=-"},
     {}, {}, 0, "5\n", "", {}},
    {"of two values for one parameter the first given is sent",
     {"-c", kLogon, "-F", "STFC_CONNECTION", "-I", "REQUTEXT=first", "-I", "REQUTEXT=second", "-D",
      ",", "-O", "ECHOTEXT,w=-"},
     {}, {}, 0, "first\n", "", {}},
    {"a value keeps its blanks, commas and further '='",
     {"-c", kLogon, "-F", "STFC_CONNECTION", "-I", "REQUTEXT= a=b, c", "-D", ";", "-O",
      "ECHOTEXT,w=-"},
     {}, {}, 0, " a=b, c\n", "", {}},
    {"element values of a structured import",
     {"-c", kLogon, "-F", "Z_VORTEL_ALL_TYPES", "-I", "IMPORTSTRUCT.RFCCHAR4=ABCD", "-I",
      "ImportStruct.rfcint4=-42", "-I", "IMPORTSTRUCT.RFCDATE=20240229", "-I",
      "IMPORTSTRUCT.RFCPACKED=-12.5", "-I", "IMPORTSTRUCT.RFCHEX3=0a0b0c", "-D", "|", "-O",
      "ECHOSTRUCT,w=-"},
     {}, {}, 0,
     "                               0| |0|0|ABCD|-42|0A0B0C| |000000|20240229| | |0000000000|"
     "-12.500000\n",
     "", {}},
};

// An output file that cannot be written whole (the file size limit, whose
// signal the command turns into a failed write) leaves the file of that
// name as it was: exit code 2, the message, and nothing left beside it.
TEST(VortelRun, AFileCutAtTheSizeLimitKeepsTheOldOne) {
  if (CommandsAreWindows())
    GTEST_SKIP() << "a file size limit (ulimit -f, SIGXFSZ) is POSIX's; under wine it stops wine itself";
  TempDir dir;
  WriteBytes(dir.path() / "rows.bin", "old\n");
  const std::string command = "ulimit -f 20; exec \"$0\" -c \"$1\" -F RFC_READ_TABLE -I QUERY_TABLE=SBOOK "
                              "-T DATA,s=rows.txt,w=rows.bin";
  ProcessResult r = RunProcess({"/bin/sh", "-c", command, CommandPath("vortel"), kLogon}, std::nullopt,
                               dir.path().string());
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitCode, 2) << r.stderrText;
  EXPECT_EQ(r.stderrText, "ERROR: Cannot write file rows.bin.\n");
  EXPECT_EQ(ReadFiles(dir.path()), (FileMap{{"rows.bin", "old\n"}, {"rows.txt", "WA,512,0,0,0,512,\n"}}));
}

TEST(VortelRun, CallsAndImportValues) {
  for (const VortelCase &c : kRuns)
    ExpectVortelCase(c);
}

// A structured import named without an element takes the whole text from
// its first byte (here the float RFCFLOAT and the character RFCCHAR1); the
// rest of the value keeps its initial bytes.
TEST(VortelRun, StructuredImportWithoutElementTakesTheWholeText) {
  TempDir dir;
  std::vector<std::string> words{"-c", kLogon, "-F", "Z_VORTEL_ALL_TYPES", "-O", "ECHOSTRUCT,w=-"};
  ProcessResult initial = RunVortel(words, dir);
  words.insert(words.end(), {"-I", "IMPORTSTRUCT=ABCDEFGHI"});
  ProcessResult whole = RunVortel(words, dir);
  ASSERT_EQ(initial.exitCode, 0) << initial.stderrText;
  ASSERT_EQ(whole.exitCode, 0) << whole.stderrText;
  ASSERT_EQ(initial.stdoutText.size(), 168u);
  EXPECT_EQ(whole.stdoutText, "ABCDEFGHI" + initial.stdoutText.substr(9));
}

// A PASSWDX entry from vortel-passwdx logs on like the plain password.
TEST(VortelRun, ScrambledPasswordFromThePasswdxTool) {
  ProcessResult scrambled = RunProcess({BuildPath("bin/vortel-passwdx")}, std::string("welcome\n"));
  ASSERT_EQ(scrambled.exitCode, 0) << scrambled.stderrText;
  std::string value = scrambled.stdoutText.substr(0, scrambled.stdoutText.find('\n'));
  ExpectVortelCase({"PASSWDX",
                    {"-c", "CLIENT=800 USER=DEMO PASSWDX=" + value, "-F", "STFC_CONNECTION", "-I",
                     "REQUTEXT=hidden", "-D", ",", "-O", "ECHOTEXT,w=-"},
                    {}, {}, 0, "hidden\n", "", {}});
}

} // namespace
