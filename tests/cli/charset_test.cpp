// vortel and vortel-table in the user's character set: under a UTF-8 locale
// values go to R/3 in its code page (ISO-8859-1) and come back as UTF-8, a
// character the code page lacks is refused before the call, and a field's
// length counts the system's characters; the C locale passes bytes as they
// are. The commands are run with LC_ALL set for each case.
#include "tests/support/scoped_environment.h"
#include "tests/support/vortel_process.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

const std::string kUtf8 = "C.UTF-8";

// Why the UTF-8 cases do not hold for the Windows build under wine: the
// process's ANSI code page there follows the locale's language, not its
// codeset, so under C.UTF-8 it is 1252, not 65001 (UTF-8). Its C-locale
// cases, and every German text of the other tests, run the Win32 conversion.
const char kWineCodePage[] =
    "wine gives the Windows build the ANSI code page 1252 under C.UTF-8, not UTF-8";

// "Jörg Straße" and friends in UTF-8 and in ISO-8859-1.
const std::string kNameUtf8 = "J\xC3\xB6rg Stra\xC3\x9F" "e \xC3\xA4\xC3\xBC";
const std::string kNameLatin1 = "J\xF6rg Stra\xDF" "e \xE4\xFC";

std::vector<std::string> Booking(const std::string &logon, const std::string &passenger,
                                 std::vector<std::string> more = {}) {
  std::vector<std::string> words{
      "-c", logon, "-F", "BAPI_FLBOOKING_CREATEFROMDATA", "-I", "BOOKING_DATA.AIRLINEID=LH", "-I",
      "BOOKING_DATA.CONNECTID=0400", "-I", "BOOKING_DATA.FLIGHTDATE=20250215", "-I",
      "BOOKING_DATA.CUSTOMERID=1", "-I", "BOOKING_DATA.AGENCYNUM=100", "-I", "BOOKING_DATA.CLASS=Y", "-I",
      "BOOKING_DATA.PASSNAME=" + passenger, "-O", "BOOKINGNUMBER,w=-", "-D", ";"};
  words.insert(words.end(), more.begin(), more.end());
  return words;
}

// The passenger names of the bookings from 00000035 on, by RFC_READ_TABLE.
std::vector<std::string> ReadNames(const std::string &logon) {
  return {"-c", logon, "-F", "RFC_READ_TABLE", "-I", "QUERY_TABLE=SBOOK", "-T", "OPTIONS,r=where.txt",
          "-T", "FIELDS,r=fields.txt", "-T", "DATA,w=-", "-D", ","};
}
const FileMap kNamesQuery{{"where.txt", "TEXT\nBOOKID >= '00000035'\n"},
                          {"fields.txt", "FIELDNAME\nPASSNAME\n"}};

std::string Names(const std::string &name) { return name + "\n"; }

ProcessResult RunTable(const std::vector<std::string> &words) {
  std::vector<std::string> argv{CommandPath("vortel-table")};
  argv.insert(argv.end(), words.begin(), words.end());
  return RunProcess(argv);
}

// A booking made from a UTF-8 terminal is stored in the system's code page:
// read back under UTF-8 it is the name as typed, under the C locale the
// system's bytes; vortel-table reads it the same way.
TEST(VortelCharset, AUtf8NameIsStoredInTheCodePageAndReadBackUnchanged) {
  if (CommandsAreWindows())
    GTEST_SKIP() << kWineCodePage;
  TempDir database;
  const std::string logon = kLogon + " SIMDB=" + database.file("flights.db");
  {
    ScopedEnvironment locale("LC_ALL", kUtf8);
    ExpectVortelCase({"the booking", Booking(logon, kNameUtf8, {"-K"}), {}, {}, 0, "00000035\n", "", {}});
    ExpectVortelCase({"read back in UTF-8", ReadNames(logon), kNamesQuery, {}, 0, Names(kNameUtf8), "", {}});
    ProcessResult table = RunTable({"-c", logon, "-t", "SBOOK", "-f", "PASSNAME", "--where",
                                    "PASSNAME = '" + kNameUtf8 + "'", "--format", "csv"});
    EXPECT_EQ(table.exitCode, 0) << table.stderrText;
    EXPECT_EQ(table.stdoutText, kNameUtf8 + "\n");
  }
  ScopedEnvironment locale("LC_ALL", "C");
  ExpectVortelCase({"the system's bytes under the C locale", ReadNames(logon), kNamesQuery, {}, 0,
                    Names(kNameLatin1), "", {}});
  ProcessResult table = RunTable({"-c", logon, "-t", "SBOOK", "-f", "PASSNAME", "--where",
                                  "BOOKID = '00000035'", "--format", "csv"});
  EXPECT_EQ(table.exitCode, 0) << table.stderrText;
  EXPECT_EQ(table.stdoutText, kNameLatin1 + "\n");
}

std::string Repeated(const std::string &text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i)
    repeated += text;
  return repeated;
}

// A row of RFCTABLE of Z_VORTEL_ALL_TYPES up to RFCDATA1, at its initial value.
const std::string kRow = std::string(31, ' ') + "0| |0|0| |0|000000| |000000|00000000|";

const std::string kPassname = "ERROR: Value for parameter BOOKING_DATA field PASSNAME ";

// What the system's code page cannot hold, or what is no UTF-8, stops the
// run before the call; a field's length counts characters, not bytes; R/3's
// messages come back in UTF-8 too.
const VortelCase kUnderUtf8[] = {
    {"the euro sign", Booking(kLogon, "5 \xE2\x82\xAC"), {}, {}, 1, "",
     kPassname + "holds a character that the system's code page ISO-8859-1 cannot hold.\n", {}},
    {"L with stroke", Booking(kLogon, "\xC5\x81" "odz"), {}, {}, 1, "",
     kPassname + "holds a character that the system's code page ISO-8859-1 cannot hold.\n", {}},
    {"an ISO-8859-1 byte", Booking(kLogon, "M\xFCller"), {}, {}, 1, "",
     kPassname + "is no valid text in the character set UTF-8.\n", {}},
    {"25 characters of two bytes each fill the field",
     Booking(kLogon, Repeated("\xC3\xB6", 25)),
     {}, {}, 0, "00000035\n", "", {}},
    {"26 are one too many",
     Booking(kLogon, Repeated("\xC3\xB6", 26)),
     {}, {}, 1, "", kPassname + "is longer than 25 characters.\n", {}},
    {"an input file in UTF-8 fills the table in the code page",
     {"-c", kLogon, "-F", "Z_VORTEL_ALL_TYPES", "-T", "RFCTABLE,r=in.txt,w=-", "-D", "|"},
     {{"in.txt", "RFCDATA1\n\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\n"}}, {}, 0,
     kRow + "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F| |0000000000|0.000000\n" + kRow + " | |0000000000|0.000000\n",
     "", {}},
    {"an exception's text goes and comes back",
     {"-c", kLogon, "-F", "Z_RAISE_EXCEPTION", "-I", "MESSAGE=Fl\xC3\xBCge"}, {}, {}, 1, "",
     "EXAMPLE\nFl\xC3\xBCge\n", {}},
    {"an input file in ISO-8859-1 is refused, naming the field",
     {"-c", kLogon, "-F", "Z_VORTEL_ALL_TYPES", "-T", "RFCTABLE,r=in.txt"},
     {{"in.txt", "RFCDATA1\n\xE4\n"}}, {}, 1, "",
     "ERROR: Value for table RFCTABLE field RFCDATA1 is no valid text in the character set UTF-8.\n",
     {}},
};

TEST(VortelCharset, WhatTheCodePageCannotHoldIsRefusedBeforeTheCall) {
  if (CommandsAreWindows())
    GTEST_SKIP() << kWineCodePage;
  ScopedEnvironment locale("LC_ALL", kUtf8);
  for (const VortelCase &c : kUnderUtf8)
    ExpectVortelCase(c);
}

// A locale named but not installed leaves the C library in the C locale:
// the text passes as bytes (here UTF-8 bytes, held by R/3 as ISO-8859-1
// characters), and the user is told so once, naming the locale and the
// variable that names it. An installed locale is no news.
TEST(VortelCharset, ALocaleThatIsNotInstalledIsSaidOnce) {
  if (CommandsAreWindows())
    GTEST_SKIP() << "the Windows build has no locale to miss: its character set is the ANSI code page";
  const struct {
    const char *lcAll;
    const char *lcCtype;
    const char *lang;
    std::string warning;
  } kCases[] = {
      {"xx_YY.UTF-8", "C.UTF-8", "C.UTF-8", "The locale xx_YY.UTF-8 that LC_ALL names is not installed"},
      {"", "xx_YY.UTF-8", "C.UTF-8", "The locale xx_YY.UTF-8 that LC_CTYPE names is not installed"},
      {"", "", "de_XX", "The locale de_XX that LANG names is not installed"},
      {"", "C.UTF-8", "xx_YY.UTF-8", ""},
  };
  const std::string tail = ": texts pass as bytes, unconverted.\n";
  for (const auto &c : kCases) {
    ScopedEnvironment all("LC_ALL", c.lcAll), ctype("LC_CTYPE", c.lcCtype), lang("LANG", c.lang);
    const std::string warned = c.warning.empty() ? "" : "WARNING: " + c.warning + tail;
    ExpectVortelCase({c.warning.empty() ? "an installed locale" : c.warning.c_str(),
                      {"-c", kLogon, "-F", "STFC_CONNECTION", "-I", "REQUTEXT=" + kNameUtf8, "-O", "ECHOTEXT,w=-",
                       "-D", ";"},
                      {}, {}, 0, kNameUtf8 + "\n", warned, {}});
    ProcessResult table = RunTable({"-c", kLogon, "-t", "SCARR", "-f", "CARRID", "-n", "1"});
    EXPECT_EQ(table.exitCode, 0) << table.stderrText;
    EXPECT_EQ(table.stderrText, c.warning.empty() ? "" : "vortel-table: warning: " + c.warning + tail);
  }
}

// German labels of a structure description: UTF-8 under a UTF-8 locale,
// the system's bytes under the C locale.
TEST(VortelCharset, LabelsComeInTheUsersCharacterSet) {
  const std::vector<std::string> words{
      "-c", kLogon + " LANG=D", "-F", "BAPI_FLIGHT_GETDETAIL", "-I", "AIRLINEID=LH", "-I",
      "CONNECTIONID=0400", "-I", "FLIGHTDATE=20250215", "-O", "ADDITIONAL_INFO,s=-"};
  const std::string before = "FLIGHTTIME,4,0,0,8,28,Flugdauer in Minuten\n"
                             "DISTANCE,5,4,4,2,28,Entfernung\n";
  const std::string after = "einheit der Entfernung\n"
                            "UNIT_ISO,3,12,0,0,28,ISO-Code der Ma";
  const std::string rest = "einheit\n"
                           "PLANETYPE,10,15,0,0,28,Flugzeugtyp\n"
                           "FLIGHTTYPE,1,25,0,0,28,Charterflug\n";
  auto labels = [&](const std::string &sharpS) {
    return before + "UNIT,3,9,0,0,28,Ma" + sharpS + after + sharpS + rest;
  };
  if (!CommandsAreWindows()) { // see kWineCodePage
    ScopedEnvironment locale("LC_ALL", kUtf8);
    ExpectVortelCase({"UTF-8", words, {}, {}, 0, labels("\xC3\x9F"), "", {}});
  }
  ScopedEnvironment locale("LC_ALL", "C");
  ExpectVortelCase({"the C locale", words, {}, {}, 0, labels("\xDF"), "", {}});
}

// -D is one character of the user's character set in both commands, in as
// many bytes as it takes there, and written in them; bytes that are no
// character of it are refused. Under the C locale every byte is one.
TEST(VortelCharset, TheDelimiterIsOneCharacterOfTheUsersCharacterSet) {
  if (CommandsAreWindows())
    GTEST_SKIP() << kWineCodePage;
  const std::string section = "\xC2\xA7", lone = "\xA7";
  auto vortel = [](const std::string &delimiter) {
    return RunProcess({CommandPath("vortel"), "-c", kLogon, "-F", "BAPI_FLIGHT_GETDETAIL", "-I", "AIRLINEID=LH",
                       "-I", "CONNECTIONID=0400", "-I", "FLIGHTDATE=20250215", "-O", "ADDITIONAL_INFO,w=-", "-D",
                       delimiter});
  };
  auto table = [](const std::string &delimiter) {
    return RunTable({"-c", kLogon, "-t", "SCARR", "-f", "CARRID,CARRNAME", "--where", "CARRID = 'LH'", "-D",
                     delimiter});
  };
  if (!CommandsAreWindows()) { // see kWineCodePage
    ScopedEnvironment locale("LC_ALL", kUtf8);
    ProcessResult called = vortel(section);
    EXPECT_EQ(called.exitCode, 0) << called.stderrText;
    EXPECT_EQ(called.stdoutText, "444" + section + "6162.000000" + section + "KM" + section + "KMT" + section +
                                     "747-400" + section + " \n");
    ProcessResult read = table(section);
    EXPECT_EQ(read.exitCode, 0) << read.stderrText;
    EXPECT_EQ(read.stdoutText, "LH" + section + "Lufthansa\n");
    for (const std::string &bytes : {lone, "x" + lone}) {
      called = vortel(bytes);
      EXPECT_EQ(called.exitCode, 1);
      EXPECT_EQ(called.stderrText,
                "ERROR: Option -D takes one character of the locale's character set; its value is no text in it.\n");
      read = table(bytes);
      EXPECT_EQ(read.exitCode, 1);
      EXPECT_EQ(read.stderrText,
                "vortel-table: -D takes characters of the locale's character set, and its value is no text in it\n");
    }
    called = vortel(section + section);
    EXPECT_EQ(called.exitCode, 1);
    EXPECT_EQ(called.stderrText, "ERROR: Option -D takes exactly one character, not \"" + section + section + "\".\n");
  }
  ScopedEnvironment locale("LC_ALL", "C");
  ProcessResult read = table(lone);
  EXPECT_EQ(read.exitCode, 0) << read.stderrText;
  EXPECT_EQ(read.stdoutText, "LH" + lone + "Lufthansa\n");
  EXPECT_EQ(vortel(lone).exitCode, 0);
  EXPECT_EQ(vortel(section).exitCode, 1) << "two bytes are two characters under the C locale";
}

} // namespace
