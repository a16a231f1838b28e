// RFC_READ_TABLE on the simulated system, through the operations of the RFC
// library: field descriptions (NO_DATA), chosen fields, the text lines with
// and without DELIMITER, paging that returns the same rows however the
// blocks are cut, the logon client, the 512-character line, and rights.
//
// R/3's layout of the lines is that of RFC_READ_TABLE's ABAP source, of
// which public copies exist in modules derived from it (e.g. the function
// module ZODI_RFC_GET_FIELDS that Oracle Data Integrator's SAP adapter
// installs, on GitHub): each column is as wide as the name table's DDLEN
// (the field's dictionary length: SFLIGHT-PRICE 15, SEATSMAX 10), OFFSET
// is the running position with one character for a delimiter, each field
// is moved into its column with MOVE, and DATA_BUFFER_EXCEEDED is raised
// when the position passes the 512 characters of a line.
#include "extract/key_range.h"
#include "sim/engine/control.h"
#include "sim/engine/db.h"
#include "sim/flight/generate.h"
#include "sim/read_table/read_cursor.h"
#include "tests/support/process.h"
#include "tests/support/read_table_call.h"
#include "tests/support/server_process.h"
#include "tests/support/sim_file_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class SimReadTable : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    std::string error;
    ASSERT_TRUE(SimControlNewSystem("46C", &error)) << error;
  }
  static ReadRequest Request(const std::string &table, std::vector<std::string> fields = {},
                             char delimiter = ' ') {
    ReadRequest r;
    r.table = table;
    r.fields = std::move(fields);
    r.delimiter = delimiter;
    return r;
  }
};

TEST_F(SimReadTable, NoDataDescribesEveryFieldInTheLogonLanguage) {
  TestConnection c("CLIENT=800 USER=DEMO PASSWD=welcome LANG=D");
  ASSERT_NE(c.handle, 0u);
  ReadRequest r = Request("SBOOK");
  r.noData = true;
  ReadResult read = ReadTable(c.handle, r);
  ASSERT_EQ(read.result, kRfcOk) << read.message;
  EXPECT_TRUE(read.lines.empty());
  ASSERT_EQ(read.fields.size(), 24u);
  int offset = 0;
  for (const FieldRow &f : read.fields) { // columns side by side
    EXPECT_EQ(f.offset, offset) << f.name;
    offset += f.length;
  }
  EXPECT_EQ(offset, 163);
  // R/3's German field texts of SBOOK (p36-io/cap-ui5-gpt-chat
  // packages/server/src/repositories/PersonalitiesRespository.ts).
  struct Expected {
    size_t index;
    const char *name;
    int offset, length;
    const char *type, *text;
  } expected[] = {{0, "MANDT", 0, 3, "C", "Mandant"},
                  {2, "CONNID", 6, 4, "N", "Code der Einzelflugverbindung"},
                  {3, "FLDATE", 10, 8, "D", "Flugdatum"},
                  {4, "BOOKID", 18, 8, "N", "Buchungsnummer"},
                  {8, "LUGGWEIGHT", 36, 8, "P", "Gewicht des Fluggep\xE4" "cks"},
                  {12, "FORCURAM", 49, 15, "P",
                   "Preis der Buchung in Fremdw\xE4hrung (abh\xE4ngig vom Buch.-Ort)"},
                  {23, "PASSBIRTH", 155, 8, "D", "Geburtsdatum eines Passagiers"}};
  for (const Expected &e : expected) {
    const FieldRow &f = read.fields[e.index];
    EXPECT_EQ(f.name, e.name);
    EXPECT_EQ(f.offset, e.offset) << e.name;
    EXPECT_EQ(f.length, e.length) << e.name;
    EXPECT_EQ(f.type, e.type) << e.name;
    EXPECT_EQ(f.text, e.text) << e.name;
  }
  // Delimited: the same widths, one delimiter between the columns.
  r.delimiter = ';';
  read = ReadTable(c.handle, r);
  ASSERT_EQ(read.result, kRfcOk);
  EXPECT_EQ(read.fields[8].length, 8);
  EXPECT_EQ(read.fields[12].length, 15);
  offset = 0;
  for (const FieldRow &f : read.fields) {
    EXPECT_EQ(f.offset, offset) << f.name;
    offset += f.length + 1;
  }
}

// Field texts as R/3 has them, in English and German, in the order of the
// fields: SPFLI's (p36-io/cap-ui5-gpt-chat packages/server/src/repositories/
// PersonalitiesRespository.ts; the English also DataZooDE/erpl README.md,
// SAP_DESCRIBE_FIELDS('SPFLI')) and SCUSTOM's (the same dump; the English
// also leanx.eu/en/sap/table/scustom.html, which writes "Country code").
TEST_F(SimReadTable, FlightTablesHaveR3sFieldTexts) {
  const struct {
    const char *table;
    std::vector<std::string> english, german;
  } cases[] = {
      {"SPFLI",
       {"Client", "Airline Code", "Flight Connection Number", "Country Key", "Departure city",
        "Departure airport", "Country Key", "Arrival city", "Destination airport", "Flight time",
        "Departure time", "Arrival time", "Distance", "Mass unit of distance (kms, miles)", "Flight type",
        "Arrival n day(s) later"},
       {"Mandant", "Kurzbezeichnung der Fluggesellschaft", "Code der Einzelflugverbindung",
        "L\xE4nderschl\xFCssel", "Abflugstadt", "Abflughafen", "L\xE4nderschl\xFCssel", "Ankunftstadt",
        "Zielflughafen", "Flugdauer", "Abflugzeit", "Ankunftzeit", "Entfernung", "Ma\xDF der Entfernung",
        "Flugtyp", "Ankunft n Tage sp\xE4ter"}},
      {"SCUSTOM",
       {"Client", "Customer Number", "Customer name", "Form of address", "Street", "PO Box", "Postal Code",
        "City", "Country Code", "Region", "Telephone number of flight customer", "Customer type",
        "Discount rate", "Language Key", "Customer e-mail address", "Web user name for customer"},
       {"Mandant", "Flugkundennummer", "Name des Flugkunden", "Anrede", "Stra\xDF" "e", "Postfach",
        "Postleitzahl", "Ort", "L\xE4nderkennzeichen", "Region", "Telefonnummer eines Flugkunden",
        "Kundentyp", "Rabattsatz", "Sprachenschl\xFCssel", "E-Mail-Adresse eines Flugkunden",
        "Webusername f\xFCr Flugkunden"}},
  };
  for (const char *language : {"E", "D"}) {
    TestConnection c(std::string("CLIENT=800 USER=DEMO PASSWD=welcome LANG=") + language);
    for (const auto &k : cases) {
      ReadRequest r = Request(k.table);
      r.noData = true;
      ReadResult read = ReadTable(c.handle, r);
      ASSERT_EQ(read.result, kRfcOk) << read.message;
      const std::vector<std::string> &texts = *language == 'E' ? k.english : k.german;
      ASSERT_EQ(read.fields.size(), texts.size()) << k.table;
      for (size_t i = 0; i < read.fields.size(); ++i)
        EXPECT_EQ(read.fields[i].text, texts[i]) << k.table << "-" << read.fields[i].name;
    }
  }
}

TEST_F(SimReadTable, ChosenFieldsComeInTheirOrder) {
  TestConnection c;
  ReadResult read = ReadTable(c.handle, Request("SBOOK", {"BOOKID", "CARRID", "PASSNAME", "CARRID"}, '|'));
  ASSERT_EQ(read.result, kRfcOk) << read.message;
  ASSERT_EQ(read.fields.size(), 4u);
  const char *names[] = {"BOOKID", "CARRID", "PASSNAME", "CARRID"};
  const int offsets[] = {0, 9, 13, 39};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(read.fields[i].name, names[i]);
    EXPECT_EQ(read.fields[i].offset, offsets[i]);
  }
  ASSERT_FALSE(read.lines.empty());
  EXPECT_EQ(read.lines[0].substr(0, 42), "00000001|AA |" + Fixed("Anna Rossi", 25) + "|AA ");

  // Names are compared as given, as public copies of RFC_READ_TABLE's
  // source compare them with the dictionary's: no upper-casing, no blanks
  // cut off in front.
  for (const char *bad : {"NOSUCH", "", "MANDT,CARRID", "*", "carrid", "PassName", " CARRID"}) {
    ReadResult refused = ReadTable(c.handle, Request("SBOOK", {"CARRID", bad}));
    EXPECT_EQ(refused.key, "FIELD_NOT_VALID") << bad;
  }
}

// A line as R/3 writes it: the columns side by side, or with the delimiter
// between them, and blanks to the end of the 512 characters.
std::string Line(const std::vector<std::string> &columns, char delimiter) {
  std::string line;
  for (const std::string &column : columns)
    line += (line.empty() || delimiter == ' ' ? "" : std::string(1, delimiter)) + column;
  return line + std::string(512 - line.size(), ' ');
}

// The first row of SFLIGHT and SBOOK, and row 3 of the wide demo table
// (negative numbers, every type) in its two halves, each without and with a
// delimiter. Every column is as wide as the field's dictionary length;
// numbers stand right-aligned with a blank or a minus behind them, dates and
// times in their internal form, raw bytes as the hexadecimal digits that
// fit (RAW 8: 8 of 16), floating-point numbers in scientific notation with
// the mantissa rounded to the column.
TEST_F(SimReadTable, LinesAsR3WritesThem) {
  TestConnection c;
  const std::vector<std::string> wideFirst = {"MANDT",    "ID",      "TITLE", "NOTE1",      "AMOUNT",
                                              "QUANTITY", "COUNTER", "NOTE2", "VALID_FROM", "VALID_TIME"};
  const std::vector<std::string> wideSecond = {"RATIO", "SMALL", "TINY", "CODE", "NOTE3", "NUMBER"};
  const struct {
    const char *table;
    std::vector<std::string> fields;
    const char *option;
    std::vector<std::string> columns;
  } cases[] = {
      {"SFLIGHT",
       {},
       "",
       {"800", "AA ", "0017", "20250115", "        574.37 ", "USD  ", "A340-600  ", "      330 ",
        "        3 ", "         2871.85 ", "       30 ", "        1 ", "       20 ", "        0 "}},
      {"SBOOK",
       {},
       "",
       {"800", "AA ", "0017", "20250115", "00000001", "00000001", "B", " ", "10.5000 ", "KG ", "X", "Y",
        "        574.37 ", "USD  ", "        574.37 ", "USD  ", "20250105", "00000000", "00000100", " ", " ",
        Fixed("Anna Rossi", 25), Fixed("Mrs.", 15), "19600101"}},
      {"ZWIDEDEMO",
       wideFirst,
       "ID = '000003'",
       {"800", "000003", Fixed("Wide row 3", 40), Fixed(std::string(153, 'd') + " end of note 1", 200),
        "       3000.21-", "       3.125 ", "   300000-",
        Fixed("Second note of row 3" + std::string(100, '.') + "|", 200), "20240403", "030303"}},
      {"ZWIDEDEMO",
       wideSecond,
       "ID = '000003'",
       {"3.2500000000E-03", "3000-", "60 ", "CAFE0003", Fixed("Third note, beyond byte 512, of row 3", 100),
        "000370370367"}},
  };
  for (const auto &k : cases) {
    for (char delimiter : {' ', '|'}) {
      SCOPED_TRACE(std::string(k.table) + " delimiter '" + delimiter + "'");
      ReadRequest r = Request(k.table, k.fields, delimiter);
      if (*k.option)
        r.options = {k.option};
      r.count = 1;
      ReadResult read = ReadTable(c.handle, r);
      ASSERT_EQ(read.result, kRfcOk) << read.message;
      ASSERT_EQ(read.lines.size(), 1u);
      EXPECT_EQ(read.lines[0], Line(k.columns, delimiter));
      // FIELDS says where each column lies.
      ASSERT_EQ(read.fields.size(), k.columns.size());
      for (size_t i = 0; i < k.columns.size(); ++i)
        EXPECT_EQ(read.lines[0].substr(read.fields[i].offset, read.fields[i].length), k.columns[i])
            << read.fields[i].name;
    }
  }
  // The lengths of R/3's FIELDS for SFLIGHT: PRICE 15, SEATSMAX 10.
  ReadResult sflight = ReadTable(c.handle, Request("SFLIGHT", {"PRICE", "SEATSMAX"}, '|'));
  ASSERT_EQ(sflight.fields.size(), 2u);
  EXPECT_EQ(sflight.fields[0].length, 15);
  EXPECT_EQ(sflight.fields[1].offset, 16);
  EXPECT_EQ(sflight.fields[1].length, 10);
  EXPECT_EQ(sflight.fields[0].type, "P");
  EXPECT_EQ(sflight.fields[1].type, "I");

  // A receiving line shorter than the columns takes what fits.
  ReadRequest r = Request("SFLIGHT");
  r.count = 1;
  r.lineLength = 10;
  ReadResult cut = ReadTable(c.handle, r);
  ASSERT_EQ(cut.lines.size(), 1u);
  EXPECT_EQ(cut.lines[0], "800AA 0017");
}

// The rows of SBOOK in blocks cut in several ways, in several orders, and
// as two field groups joined by position: always the whole read's rows.
TEST_F(SimReadTable, PagingReturnsTheSameRowsHoweverTheBlocksAreCut) {
  TestConnection c;
  ReadResult whole = ReadTable(c.handle, Request("SBOOK"));
  ASSERT_EQ(whole.result, kRfcOk);
  const std::vector<std::string> &all = whole.lines;
  ASSERT_GT(all.size(), 100u);
  const int n = static_cast<int>(all.size());

  auto block = [&](const ReadRequest &base, int skip, int count) {
    ReadRequest r = base;
    r.skip = skip;
    r.count = count;
    ReadResult read = ReadTable(c.handle, r);
    EXPECT_EQ(read.result, kRfcOk) << read.message;
    return read.lines;
  };
  for (int size : {1, 7, 64, n, n + 5}) {
    std::vector<std::string> rows;
    for (int skip = 0; skip < n; skip += size)
      for (std::string &line : block(Request("SBOOK"), skip, size))
        rows.push_back(line);
    EXPECT_EQ(rows, all) << "blocks of " << size;
  }
  // Backwards, and jumping about: each block still holds its rows.
  for (int skip : {n - 10, n - 20, 0, 50, 10, 90, 30}) {
    std::vector<std::string> rows = block(Request("SBOOK"), skip, 10);
    EXPECT_EQ(rows, std::vector<std::string>(all.begin() + skip, all.begin() + std::min(n, skip + 10)))
        << "skip " << skip;
  }
  // Past the end, at the end, and negative numbers by the arithmetic of
  // public copies of RFC_READ_TABLE's source (`rowcount = rowcount +
  // rowskips` when ROWCOUNT > 0; a row kept when `sy-dbcnt GT rowskips`):
  // a negative ROWSKIPS skips nothing and takes as many rows off ROWCOUNT;
  // a count that is then no longer positive reads every row.
  EXPECT_TRUE(block(Request("SBOOK"), n, 10).empty());
  EXPECT_EQ(block(Request("SBOOK"), n - 3, 10).size(), 3u);
  EXPECT_EQ(block(Request("SBOOK"), -5, -1), all);
  EXPECT_EQ(block(Request("SBOOK"), -3, 10), std::vector<std::string>(all.begin(), all.begin() + 7));
  EXPECT_EQ(block(Request("SBOOK"), -10, 10), all);
  EXPECT_EQ(block(Request("SBOOK"), -15, 10), all);

  // Wide rows: two field groups per block, at the same ROWSKIPS, joined.
  ReadRequest first = Request("SBOOK", {"MANDT", "CARRID", "CONNID", "FLDATE", "BOOKID", "CUSTOMID",
                                        "CUSTTYPE", "SMOKER", "LUGGWEIGHT", "WUNIT", "INVOICE"});
  ReadRequest second = Request("SBOOK", {"CLASS", "FORCURAM", "FORCURKEY", "LOCCURAM", "LOCCURKEY",
                                         "ORDER_DATE", "COUNTER", "AGENCYNUM", "CANCELLED",
                                         "RESERVED", "PASSNAME", "PASSFORM", "PASSBIRTH"});
  first.lineLength = 48;
  second.lineLength = 115;
  std::vector<std::string> joined;
  for (int skip = 0; skip < n; skip += 25) {
    std::vector<std::string> a = block(first, skip, 25), b = block(second, skip, 25);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
      joined.push_back(a[i] + b[i]);
  }
  std::vector<std::string> narrow;
  for (const std::string &line : all)
    narrow.push_back(line.substr(0, 163));
  EXPECT_EQ(joined, narrow);
}

// Lines travel without their trailing blanks and come back whole, the same
// embedded and over TCP, whole or in blocks.
TEST_F(SimReadTable, LinesComeBackWholeEmbeddedAndOverTcp) {
  ServerProcess server;
  std::string error;
  ASSERT_TRUE(server.Start(BuildPath("bin/vortel-sim"), "", testing::TempDir(), &error)) << error;
  TestConnection embedded, served(std::string(kDemoLogon) + " " + server.ConnectionEntries());
  ASSERT_NE(served.handle, 0u) << served.error.message;
  ReadResult whole = ReadTable(embedded.handle, Request("SBOOK"));
  ASSERT_EQ(whole.result, kRfcOk) << whole.message;
  ASSERT_GT(whole.lines.size(), 100u);
  for (const std::string &line : whole.lines) {
    ASSERT_EQ(line.size(), 512u);
    EXPECT_EQ(line.find_last_not_of(' '), 162u) << line;
  }
  for (RfcHandle handle : {embedded.handle, served.handle})
    for (int size : {0, 7}) {
      SCOPED_TRACE((handle == served.handle ? "over TCP, blocks of " : "embedded, blocks of ") +
                   std::to_string(size));
      std::vector<std::string> lines;
      int step = size > 0 ? size : static_cast<int>(whole.lines.size()); // 0: all at once
      for (int skip = 0; skip < static_cast<int>(whole.lines.size()); skip += step) {
        ReadRequest r = Request("SBOOK");
        r.skip = skip;
        r.count = size;
        ReadResult read = ReadTable(handle, r);
        ASSERT_EQ(read.result, kRfcOk) << read.message;
        lines.insert(lines.end(), read.lines.begin(), read.lines.end());
      }
      EXPECT_EQ(lines, whole.lines);
    }
}

// A row written between two blocks (by another connection to the file):
// the next block skips its rows from the current table, as a fresh read.
TEST_F(SimReadTable, AWriteBetweenBlocksIsSeenByTheNextBlock) {
  SimFileDir dir("simread");
  std::string file = dir.File("paging.db");
  {
    TestConnection c("SIMDB=" + file + " USER=DEMO PASSWD=welcome");
    ASSERT_NE(c.handle, 0u) << c.error.message;
    ReadRequest r = Request("SBOOK", {"CARRID", "CONNID", "FLDATE", "BOOKID"});
    r.count = 10;
    ReadResult before = ReadTable(c.handle, r);
    r.skip = 10;
    ASSERT_EQ(ReadTable(c.handle, r).lines.size(), 10u);
    {
      SimDb db;
      std::string error;
      ASSERT_TRUE(db.Open(file, false, &error)) << error;
      ASSERT_TRUE(db.Execute("INSERT INTO SBOOK SELECT MANDT, CARRID, CONNID, FLDATE, '00000000', "
                             "CUSTOMID, CUSTTYPE, SMOKER, LUGGWEIGHT, WUNIT, INVOICE, CLASS, "
                             "FORCURAM, FORCURKEY, LOCCURAM, LOCCURKEY, ORDER_DATE, COUNTER, "
                             "AGENCYNUM, CANCELLED, RESERVED, PASSNAME, PASSFORM, PASSBIRTH "
                             "FROM SBOOK WHERE BOOKID = '00000001' AND CARRID = 'AA'",
                             &error))
          << error;
    }
    r.skip = 20;
    ReadResult next = ReadTable(c.handle, r);
    ReadRequest fresh = Request("SBOOK", {"CARRID", "CONNID", "FLDATE", "BOOKID"});
    ReadResult now = ReadTable(c.handle, fresh);
    ASSERT_GE(now.lines.size(), 30u);
    EXPECT_EQ(now.lines[0].substr(15, 8), "00000000"); // the new row sorts first
    EXPECT_EQ(now.lines[1], before.lines[0]);
    EXPECT_EQ(next.lines, std::vector<std::string>(now.lines.begin() + 20, now.lines.begin() + 30));
  }
}

// Blocks under a condition hold the rows of the read in one call, and take
// SQLite about as many steps in all (within twice: a block that starts
// again where the condition's terms on key fields start, or sorts the rest
// of the query into key order, makes them grow with the square of the
// rows): each block goes on from where the one before ended,
// through the leading key fields that the condition fixes. Over generated
// bookings, so that a condition spans many blocks.
TEST_F(SimReadTable, BlocksUnderAConditionGoOnWhereTheLastOneEnded) {
  SimFileDir dir("simread");
  std::string file = dir.File("blocks.db");
  SimGenerateReport report;
  std::string error;
  ASSERT_TRUE(SimGenerateBookingsInFile(file, "800", 20000, &report, &error)) << error;
  TestConnection c("SIMDB=" + file + " USER=DEMO PASSWD=welcome");
  ASSERT_NE(c.handle, 0u) << c.error.message;
  constexpr int kBlock = 100;
  auto read = [&](const std::vector<std::string> &options, int skip, int count) {
    ReadRequest r = Request("SBOOK");
    r.options = options;
    r.skip = skip;
    r.count = count;
    ReadResult result = ReadTable(c.handle, r);
    EXPECT_EQ(result.result, kRfcOk) << options[0] << ": " << result.message;
    return result.lines;
  };
  // The date of the fullest flight, for a condition that fixes three key
  // fields, and its first booking.
  std::string date;
  {
    SimDb db;
    ASSERT_TRUE(db.Open(file, false, &error)) << error;
    SimStatement fullest(db, "SELECT FLDATE FROM SBOOK WHERE CARRID = 'LH' AND CONNID = '0401' "
                             "GROUP BY FLDATE ORDER BY COUNT(*) DESC LIMIT 1");
    ASSERT_TRUE(fullest.Row());
    date = fullest.Text(0);
  }
  std::vector<std::string> flight =
      read({"CARRID = 'LH' AND CONNID = '0401' AND FLDATE = '" + date + "'"}, 0, 1);
  ASSERT_EQ(flight.size(), 1u);
  const std::vector<std::vector<std::string>> conditions = {
      {"CARRID = 'LH'"},
      {"CARRID = 'LH' AND CONNID = '0401'"},
      {"carrid eq 'LH' and ( CONNID = '0401' and", "FLDATE = '" + date + "' )"},
      {"CONNID = '0400'"},
      {"CARRID BETWEEN 'JL' AND 'LH'"},
      {"CARRID IN ('LH', 'UA') AND CUSTTYPE = 'B'"},
      {"CUSTTYPE = 'B' OR CARRID = 'SQ'"},
      {"CARRID = 'LH' OR CARRID = 'AA'"},
  };
  for (const std::vector<std::string> &options : conditions) {
    SimControlResetCounts();
    std::vector<std::string> once = read(options, 0, 0);
    uint64_t onceSteps = SimControlReadSteps();
    ASSERT_GT(once.size(), size_t{2 * kBlock}) << options[0];
    SimControlResetCounts();
    std::vector<std::string> blocks;
    for (int skip = 0;; skip += kBlock) {
      std::vector<std::string> block = read(options, skip, kBlock);
      blocks.insert(blocks.end(), block.begin(), block.end());
      if (block.size() < kBlock)
        break;
    }
    uint64_t blockSteps = SimControlReadSteps();
    EXPECT_EQ(blocks, once) << options[0];
    EXPECT_LE(blockSteps, 2 * onceSteps)
        << options[0] << ": " << blockSteps << " steps in blocks, " << onceSteps << " at once";
    // A block that starts between the remembered ends.
    std::vector<std::string> between = read(options, kBlock + 7, 10);
    EXPECT_EQ(between, std::vector<std::string>(once.begin() + kBlock + 7, once.begin() + kBlock + 17))
        << options[0];
  }
  // Every key field fixed: one row, and nothing after it.
  std::vector<std::string> key = {"CARRID = 'LH' AND CONNID = '0401' AND FLDATE = '" + date + "'",
                                  "AND BOOKID = '" + flight[0].substr(18, 8) + "'"};
  EXPECT_EQ(read(key, 0, 1), flight);
  EXPECT_TRUE(read(key, 1, 1).empty());
}

// A range of the key, as vortel-table asks for one, is read from its first
// key to its last through the key's index: its rows come whole and in
// order, in blocks as at once; a quarter of the rows takes SQLite well
// under the steps of the whole table (SQLite compares each row with the
// bounds, but the condition itself is not tested again), and rows added
// before and after it leave them about the same (walked from the table's
// first row, they would add their own steps).
TEST_F(SimReadTable, ARangeOfTheKeyIsReadFromItsFirstKeyToItsLast) {
  SimFileDir dir("simread");
  std::string file = dir.File("ranges.db");
  SimGenerateReport report;
  std::string error;
  ASSERT_TRUE(SimGenerateBookingsInFile(file, "800", 20000, &report, &error)) << error;
  TestConnection c("SIMDB=" + file + " USER=DEMO PASSWD=welcome");
  ASSERT_NE(c.handle, 0u) << c.error.message;
  const std::vector<KeyField> key = {{"CARRID", 'C'}, {"CONNID", 'N'}, {"FLDATE", 'D'}, {"BOOKID", 'N'}};
  auto read = [&](const std::string &condition, int skip, int count) {
    ReadRequest r = Request("SBOOK", {"CARRID", "CONNID", "FLDATE", "BOOKID"});
    for (size_t at = 0; at < condition.size();) { // lines of at most 72, cut at blanks
      size_t end = std::min(condition.size(), at + 72);
      if (end < condition.size())
        end = condition.rfind(' ', at + 71) + 1;
      r.options.push_back(condition.substr(at, end - at));
      at = end;
    }
    r.skip = skip;
    r.count = count;
    ReadResult result = ReadTable(c.handle, r);
    EXPECT_EQ(result.result, kRfcOk) << condition << ": " << result.message;
    return result.lines;
  };
  SimControlResetCounts();
  const std::vector<std::string> all = read("", 0, 0);
  const uint64_t allSteps = SimControlReadSteps();
  ASSERT_GE(all.size(), 20000u);
  auto keyOf = [](const std::string &line) {
    return KeyValue{line.substr(0, 3), line.substr(3, 4), line.substr(7, 8), line.substr(15, 8)};
  };
  struct Quarter {
    std::string condition;
    std::vector<std::string> rows;
    uint64_t steps;
  };
  std::vector<Quarter> quarters;
  for (size_t q = 0; q < 4; ++q) {
    size_t first = q * all.size() / 4, end = (q + 1) * all.size() / 4;
    KeyValue from = keyOf(all[first]);
    KeyValue to = keyOf(all[end % all.size()]);
    Quarter quarter{KeyRangeCondition(key, q > 0 ? &from : nullptr, true, q < 3 ? &to : nullptr),
                    {all.begin() + static_cast<std::ptrdiff_t>(first),
                     all.begin() + static_cast<std::ptrdiff_t>(end)},
                    0};
    SimControlResetCounts();
    EXPECT_EQ(read(quarter.condition, 0, 0), quarter.rows) << quarter.condition;
    quarter.steps = SimControlReadSteps();
    // Its bounds are the whole condition: its rows are not tested against
    // it on top, which would take them well past half the whole read's.
    EXPECT_LE(quarter.steps, allSteps * 6 / 10) << quarter.condition;
    std::vector<std::string> blocks;
    for (int skip = 0;; skip += 700) {
      std::vector<std::string> block = read(quarter.condition, skip, 700);
      blocks.insert(blocks.end(), block.begin(), block.end());
      if (block.size() < 700)
        break;
    }
    EXPECT_EQ(blocks, quarter.rows) << quarter.condition;
    quarters.push_back(std::move(quarter));
  }
  {
    // Every booking again under a carrier that sorts before all ('A0') and
    // one that sorts after all ('ZZ').
    SimDb db;
    ASSERT_TRUE(db.Open(file, false, &error)) << error;
    for (const char *carrier : {"A0", "ZZ"}) {
      std::string copy = std::string("INSERT INTO SBOOK SELECT MANDT, '") + carrier +
                         "', CONNID, FLDATE, BOOKID, CUSTOMID, CUSTTYPE, SMOKER, LUGGWEIGHT, WUNIT, "
                         "INVOICE, CLASS, FORCURAM, FORCURKEY, LOCCURAM, LOCCURKEY, ORDER_DATE, "
                         "COUNTER, AGENCYNUM, CANCELLED, RESERVED, PASSNAME, PASSFORM, PASSBIRTH "
                         "FROM SBOOK WHERE CARRID NOT IN ('A0', 'ZZ')";
      ASSERT_TRUE(db.Execute(copy.c_str(), &error)) << error;
    }
  }
  ASSERT_EQ(read("", 0, 0).size(), 3 * all.size());
  for (const Quarter &quarter : {quarters[1], quarters[2]}) { // bounded on both sides
    SimControlResetCounts();
    EXPECT_EQ(read(quarter.condition, 0, 0), quarter.rows) << quarter.condition;
    EXPECT_LE(SimControlReadSteps(), quarter.steps + quarter.steps / 10) << quarter.condition;
  }
}

// A number edited into the file beyond what its column holds comes as
// ABAP's MOVE to a too short character field writes it: cut on the left,
// '*' in the first position, never a number with its leading digits
// silently lost.
TEST_F(SimReadTable, NumbersTooWideForTheirColumnStartWithAStar) {
  SimFileDir dir("simread");
  std::string file = dir.File("edited.db");
  TestConnection c("SIMDB=" + file + " USER=DEMO PASSWD=welcome");
  ASSERT_NE(c.handle, 0u) << c.error.message;
  {
    SimDb db;
    std::string error;
    ASSERT_TRUE(db.Open(file, false, &error)) << error;
    ASSERT_TRUE(db.Execute("UPDATE SFLIGHT SET PRICE = -123456789012345678, SEATSMAX = 123456789012 "
                           "WHERE CARRID = 'AA' AND CONNID = '0017' AND FLDATE = '20250115'",
                           &error))
        << error;
  }
  for (char delimiter : {' ', '|'}) {
    ReadRequest r = Request("SFLIGHT", {"PRICE", "SEATSMAX"}, delimiter);
    r.count = 1;
    ReadResult text = ReadTable(c.handle, r);
    ASSERT_EQ(text.lines.size(), 1u);
    EXPECT_EQ(text.lines[0], Line({"*7890123456.78-", "*456789012"}, delimiter));
  }
}

TEST_F(SimReadTable, RowsOfTheLogonClientOnly) {
  TestConnection admin("CLIENT=000 USER=ADMIN PASSWD=admin123");
  ASSERT_NE(admin.handle, 0u);
  for (std::vector<std::string> options : {std::vector<std::string>{}, {"MANDT = '800'"}}) {
    ReadRequest r = Request("SFLIGHT");
    r.options = options;
    ReadResult read = ReadTable(admin.handle, r);
    EXPECT_EQ(read.result, kRfcOk) << read.message;
    EXPECT_TRUE(read.lines.empty());
  }
  TestConnection demo;
  EXPECT_EQ(AllRows(demo.handle, "SFLIGHT", {"MANDT = '000'"}).size(), 0u);
  EXPECT_EQ(AllRows(demo.handle, "SFLIGHT").size(), 33u);
}

// Lines hold 512 characters; NO_DATA describes a wider table whole.
TEST_F(SimReadTable, FieldsBeyond512CharactersAreRefusedWhenRowsAreAsked) {
  TestConnection c;
  const std::vector<std::string> exactly512 = {"NOTE1", "NOTE2", "NOTE3", "ID", "VALID_TIME"};
  std::vector<std::string> over512 = exactly512;
  over512.push_back("TINY");
  struct Case {
    const char *table;
    std::vector<std::string> fields;
    char delimiter;
    bool noData;
    bool fits;
  } cases[] = {
      {"ZWIDEDEMO", {}, ' ', false, false},
      {"ZWIDEDEMO", {}, ' ', true, true},
      {"ZWIDEDEMO", exactly512, ' ', false, true},
      {"ZWIDEDEMO", over512, ' ', false, false},
      {"ZWIDEDEMO", {"NOTE1", "NOTE2", "NOTE3", "VALID_FROM"}, '|', false, true}, // 511
      {"ZWIDEDEMO", {"NOTE1", "NOTE2", "NOTE3", "VALID_FROM", "TINY"}, '|', false, false},
      {"ZLONGDEMO", {"LONGTEXT"}, ' ', false, false},
      {"ZLONGDEMO", {"LONGTEXT"}, ' ', true, true},
      {"ZLONGDEMO", {"ID", "SHORTTEXT"}, ' ', false, true},
  };
  for (const Case &k : cases) {
    ReadRequest r = Request(k.table, k.fields, k.delimiter);
    r.noData = k.noData;
    ReadResult read = ReadTable(c.handle, r);
    std::string what = std::string(k.table) + " with " + std::to_string(k.fields.size()) +
                       " fields, delimiter '" + k.delimiter + "'";
    if (k.fits) {
      EXPECT_EQ(read.result, kRfcOk) << what << ": " << read.message;
    } else {
      EXPECT_EQ(read.key, "DATA_BUFFER_EXCEEDED") << what;
      EXPECT_NE(read.message.find("a line holds 512"), std::string::npos) << read.message;
    }
  }
  ReadResult full = ReadTable(c.handle, Request("ZWIDEDEMO", exactly512));
  ASSERT_EQ(full.lines.size(), 12u);
  EXPECT_EQ(full.lines[0].substr(500), "000001010101"); // ID and VALID_TIME end the line
}

TEST_F(SimReadTable, RightsAndTablesThatNoUserReads) {
  struct Case {
    const char *logon, *table;
    bool noData;
    const char *key; // "" = read
  } cases[] = {
      {kDemoLogon, "SBOOK", false, ""},
      {"USER=RESTRICTED PASSWD=restricted", "SBOOK", false, "NOT_AUTHORIZED"},
      {"USER=RESTRICTED PASSWD=restricted", "SBOOK", true, "NOT_AUTHORIZED"},
      // Customers' names and addresses are the bookings' group.
      {"USER=RESTRICTED PASSWD=restricted", "SCUSTOM", false, "NOT_AUTHORIZED"},
      {kDemoLogon, "SCUSTOM", false, ""},
      {"USER=RESTRICTED PASSWD=restricted", "SFLIGHT", false, ""},
      {"USER=RESTRICTED PASSWD=restricted", "ZWIDEDEMO", true, ""},
      {"USER=LIMITED PASSWD=limited", "SFLIGHT", false, "NOT_AUTHORIZED"},
      {kDemoLogon, "SIM_USER", false, "TABLE_NOT_AVAILABLE"},
      {kDemoLogon, "sim_user", true, "TABLE_NOT_AVAILABLE"},
      {kDemoLogon, "SIM_USER_RIGHT", false, "TABLE_NOT_AVAILABLE"},
      {kDemoLogon, "SIM_SYSTEM", false, "TABLE_NOT_AVAILABLE"},
      {kDemoLogon, "USR02", false, "TABLE_NOT_AVAILABLE"},
      {kDemoLogon, "SQLITE_MASTER", false, "TABLE_NOT_AVAILABLE"},
      // Structures have no rows: TABLE_WITHOUT_DATA, as R/3 raises for table class INTTAB.
      {kDemoLogon, "RFCTEST", false, "TABLE_WITHOUT_DATA"},
      {kDemoLogon, "BAPIRET2", true, "TABLE_WITHOUT_DATA"},
      {kDemoLogon, "", false, "TABLE_NOT_AVAILABLE"},
      // The name as given, as public copies of RFC_READ_TABLE's source
      // look it up: a table name in lower case, or after a blank, is none.
      {kDemoLogon, "sflight", false, "TABLE_NOT_AVAILABLE"},
      {kDemoLogon, " SFLIGHT", false, "TABLE_NOT_AVAILABLE"},
      {"CLIENT=000 USER=ADMIN PASSWD=admin123", "SIM_USER", false, "TABLE_NOT_AVAILABLE"},
  };
  for (const Case &k : cases) {
    TestConnection c(k.logon);
    ASSERT_NE(c.handle, 0u) << k.logon;
    ReadRequest r = Request(k.table);
    r.noData = k.noData;
    ReadResult read = ReadTable(c.handle, r);
    std::string what = std::string(k.logon) + " reads " + k.table;
    if (*k.key == '\0') {
      EXPECT_EQ(read.result, kRfcOk) << what << ": " << read.message;
    } else {
      EXPECT_EQ(read.result, kRfcException) << what;
      EXPECT_EQ(read.key, k.key) << what;
    }
    EXPECT_EQ(read.message.find("passcode"), std::string::npos);
  }
}

// The structures that a reader installs, as RFC_GET_STRUCTURE_DEFINITION
// reports them.
TEST_F(SimReadTable, StructuresOfTheInterface) {
  TestConnection c;
  struct Case {
    const char *name;
    int length;
    std::vector<std::pair<std::string, std::string>> fields; // name, type letter
  } cases[] = {
      {"RFC_DB_FLD", 103, {{"FIELDNAME", "C"}, {"OFFSET", "N"}, {"LENGTH", "N"}, {"TYPE", "C"}, {"FIELDTEXT", "C"}}},
      {"RFC_DB_OPT", 72, {{"TEXT", "C"}}},
      {"TAB512", 512, {{"WA", "C"}}},
  };
  for (const Case &k : cases) {
    TestDefinition d = Define(c.handle, false, k.name);
    ASSERT_EQ(d.result, kRfcOk) << k.name;
    EXPECT_EQ(d.length, k.length) << k.name;
    ASSERT_EQ(d.fields.size(), k.fields.size()) << k.name;
    for (size_t i = 0; i < d.fields.size(); ++i) {
      EXPECT_EQ(d.fields[i].name, k.fields[i].first);
      EXPECT_EQ(d.fields[i].exid, k.fields[i].second);
    }
  }
}

// The positions behind the paging: the nearest one at or before a block's
// start, per query, within bounds, and none after the database changed.
TEST(SimReadCursors, NearestPositionPerQueryWithinBounds) {
  std::shared_ptr<SimReadCursors> cursors = SimReadCursorsCreate();
  const int64_t now = 7;
  SimReadPosition found;
  EXPECT_FALSE(SimReadCursorsFind(*cursors, "q", now, 0, &found));
  for (uint64_t rows : {10, 30, 20})
    SimReadCursorsRemember(*cursors, "q", now, {rows, {SimSqlValue::Integer(static_cast<int64_t>(rows))}});
  struct Case {
    uint64_t skip;
    bool found;
    uint64_t rows;
  } cases[] = {{5, false, 0}, {10, true, 10}, {25, true, 20}, {30, true, 30}, {1000, true, 30}};
  for (const Case &k : cases) {
    SimReadPosition p;
    EXPECT_EQ(SimReadCursorsFind(*cursors, "q", now, k.skip, &p), k.found) << k.skip;
    if (k.found) {
      EXPECT_EQ(p.rows, k.rows) << k.skip;
      EXPECT_EQ(p.key.at(0).integer, static_cast<int64_t>(k.rows)) << k.skip;
    }
  }
  EXPECT_FALSE(SimReadCursorsFind(*cursors, "another query", now, 30, &found));

  for (uint64_t rows = 100; rows < 100 + 2 * kSimReadMaxPositions; ++rows)
    SimReadCursorsRemember(*cursors, "q", now, {rows, {}});
  EXPECT_EQ(SimReadCursorsSize(*cursors), kSimReadMaxPositions);
  EXPECT_TRUE(SimReadCursorsFind(*cursors, "q", now, 1000, &found));
  EXPECT_EQ(found.rows, 100 + 2 * kSimReadMaxPositions - 1); // the newest are kept
  for (size_t i = 0; i < 2 * kSimReadMaxQueries; ++i)
    SimReadCursorsRemember(*cursors, "query " + std::to_string(i), now, {1, {}});
  EXPECT_EQ(SimReadCursorsSize(*cursors), kSimReadMaxQueries);

  EXPECT_FALSE(SimReadCursorsFind(*cursors, "query 15", now + 1, 1, &found));
  EXPECT_EQ(SimReadCursorsSize(*cursors), 0u);
}

} // namespace
