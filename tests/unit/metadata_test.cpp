// The metadata function modules of the simulated system, on a 46C and a
// 31I system: interfaces as RFC_GET_FUNCTION_INTERFACE reports them in the
// RFC_FUNINT layout of each release, structure definitions in RFC_FIELDS,
// field texts in two languages, system information.
#include "sim/engine/control.h"
#include "tests/support/rfc_client.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

// One decoded row of the PARAMS table. Each member is read from the raw row bytes at the offset
// the release's FunintLayout gives: strings through FieldText and the four numbers through
// FieldInt.
struct InterfaceRow {
  std::string paramclass, parameter, tabname, fieldname, exid;
  int32_t position, offset, intlength, decimals;
  std::string defaultValue, text;
};

// Offsets of RFC_FUNINT: release 3 and later releases.
struct FunintLayout {
  // The row length, then the byte offset of each RFC_FUNINT field; names is the width of both
  // TABNAME and FIELDNAME. The offsets chain from each field's width: for 46C, TABNAME at 31
  // follows the 1-byte class and the 30-byte parameter, and FIELDNAME is at 31+30=61. EXID is at
  // 61+30=91 and POSITION at 92; DEFAULT at 108 is 21 wide, so PARAMTEXT starts at 129, and 129+79
  // gives the length of 208.
  size_t length, tabname, fieldname, names, exid, position, offset, intlength, decimals, def, text;
};
// The 208 bytes end right after PARAMTEXT, so on 46C these rows are shorter than the 212 the
// system reports for RFC_FUNINT. OPTIONAL sits at byte 208 and is not read.
constexpr FunintLayout kFunint46{208, 31, 61, 30, 91, 92, 96, 100, 104, 108, 129};
// Release 3 names are 10 wide, so every offset from FIELDNAME on is 20 lower than on 46C (41
// instead of 61). 89+79 gives 168, which matches the system's own length.
constexpr FunintLayout kFunint31{168, 31, 41, 10, 51, 52, 56, 60, 64, 68, 89};

// Runs every test once per release name given at instantiation. Release3 and Layout pick the
// expected widths and offsets from that name.
class SimMetadata : public ::testing::TestWithParam<const char *> {
protected:
  // Starts a new simulated system of the parameter's release before every test, so no test sees
  // state left by another. A failure aborts the test and shows the engine's error text.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(SimControlNewSystem(GetParam(), &error)) << error;
  }
  // Once the suite ends, the system is set back to 46C, whichever release ran last.
  static void TearDownTestSuite() {
    std::string error;
    SimControlNewSystem("46C", &error);
  }
  // Only the first character is checked: "31I" counts as release 3 and "46C" does not.
  bool Release3() const { return GetParam()[0] == '3'; }
  const FunintLayout &Layout() const { return Release3() ? kFunint31 : kFunint46; }

  // The interface rows of function, read from the raw rows exactly as the
  // system lays them out (no row type: no field mapping by the library).
  int Interface(RfcHandle handle, const std::string &function, std::vector<InterfaceRow> *rows,
                const std::string &language = "") {
    const FunintLayout &l = Layout();
    // The table's row length is the layout length, so each row comes back cut to the bytes this
    // helper decodes.
    TestTable params("PARAMS", static_cast<uint32_t>(l.length));
    // Both values are brought to the fixed widths of FUNCNAME (30) and LANGUAGE (1). An empty
    // language still sends one character.
    std::string name = Fixed(function, 30);
    std::string lang = Fixed(language, 1);
    // The second member is the length of the parameter's name (8 for both FUNCNAME and LANGUAGE).
    // The empty entry ends the list.
    RfcParameter sending[] = {{"FUNCNAME", 8, kRfcTypeChar, 30, &name[0]},
                              {"LANGUAGE", 8, kRfcTypeChar, 1, &lang[0]},
                              {}};
    RfcParameter receiving[] = {{}};
    // The row type 0 gives the library no layout, so the bytes arrive as the system wrote them and
    // the offsets below decode them.
    RfcTable tables[] = {{"PARAMS", 6, 0, static_cast<uint32_t>(l.length), params.itab, 0, 0}, {}};
    char *exception = nullptr;
    int result = RfcCallReceive(handle, "RFC_GET_FUNCTION_INTERFACE", sending, receiving, tables,
                                &exception);
    // Cleared after the call whatever its result, so a call that raises an exception leaves an
    // empty vector as long as the table stays empty.
    rows->clear();
    // Lines are counted from 1 up to Fill, inclusive.
    for (uint32_t i = 1; i <= params.Fill(); ++i) {
      std::string r = params.Line(i);
      // The class is byte 0 and the parameter name bytes 1 to 30 in both releases. Only the fields
      // from TABNAME on move with the layout.
      rows->push_back({FieldText(r, 0, 1), FieldText(r, 1, 30), FieldText(r, l.tabname, l.names),
                       FieldText(r, l.fieldname, l.names), FieldText(r, l.exid, 1),
                       FieldInt(r, l.position), FieldInt(r, l.offset), FieldInt(r, l.intlength),
                       FieldInt(r, l.decimals), FieldText(r, l.def, 21),
                       FieldText(r, l.text, 79)});
    }
    // The call's return code is handed back unchanged. Callers compare it with kRfcOk or
    // kRfcException.
    return result;
  }
};

TEST_P(SimMetadata, EveryFunctionModulesInterface) {
  TestConnection c;
  ASSERT_NE(c.handle, 0u);
  // PARAMS reports the system's RFC_FUNINT length: 212 on 46C with OPTIONAL, not the 208 the
  // helper reads.
  const int funint = Release3() ? 168 : 212; // from release 4 on with OPTIONAL
  // RFC_FIELDS holds two names plus 17 bytes of four integers and EXID. That is 77 bytes for names
  // of 30 and 37 for names of 10, rounded up to the multiples of 4, 80 and 40.
  const int fields = Release3() ? 40 : 80;
  // The width of table names in the release, used for parameters typed like DD02L-TABNAME.
  const int tabname = Release3() ? 10 : 30;
  // The expected values of one interface row. Position, offset, decimals and text are checked
  // elsewhere or by a fixed rule in the loop below.
  struct Row {
    const char *cls, *parameter, *tabname, *fieldname, *exid;
    int intlength;
    const char *def;
  };
  // A module and its rows in exactly the order the system lists them. RFCPING has no parameters at
  // all.
  struct Case {
    const char *function;
    std::vector<Row> rows;
  } cases[] = {
      {"RFCPING", {}},
      {"RFC_SYSTEM_INFO",
       {{"E", "CURRENT_RESOURCES", "SYST", "INDEX", "I", 4, ""},
        {"E", "MAXIMAL_RESOURCES", "SYST", "INDEX", "I", 4, ""},
        {"E", "RECOMMENDED_DELAY", "SYST", "INDEX", "I", 4, ""},
        {"E", "RFCSI_EXPORT", "RFCSI", "", "u", 200, ""},
        {"E", "RFC_LOGIN_COMPLETE", "SONV", "FLAG", "C", 1, ""}}},
      {"RFC_GET_FUNCTION_INTERFACE",
       {{"I", "FUNCNAME", "RS38L", "NAME", "C", 30, ""},
        {"I", "LANGUAGE", "SYST", "LANGU", "C", 1, "SY-LANGU"},
        {"T", "PARAMS", "RFC_FUNINT", "", "", funint, ""},
        {"X", "FU_NOT_FOUND", "", "", "", 0, ""},
        {"X", "NAMETAB_FAULT", "", "", "", 0, ""}}},
      {"RFC_GET_STRUCTURE_DEFINITION",
       {{"I", "TABNAME", "DD02L", "TABNAME", "C", tabname, ""},
        {"E", "TABLENGTH", "SYST", "INDEX", "I", 4, ""},
        {"T", "FIELDS", "RFC_FIELDS", "", "", fields, ""},
        {"X", "TABLE_NOT_ACTIVE", "", "", "", 0, ""}}},
      {"DDIF_FIELDINFO_GET",
       {{"I", "TABNAME", "DFIES", "TABNAME", "C", 30, ""},
        {"I", "FIELDNAME", "DFIES", "FIELDNAME", "C", 30, ""},
        {"I", "LANGU", "SYST", "LANGU", "C", 1, "SY-LANGU"},
        {"T", "DFIES_TAB", "DFIES", "", "", 669, ""},
        {"X", "NOT_FOUND", "", "", "", 0, ""},
        {"X", "INTERNAL_ERROR", "", "", "", 0, ""}}},
      {"STFC_CONNECTION",
       {{"I", "REQUTEXT", "SYST", "LISEL", "C", 255, ""},
        {"E", "ECHOTEXT", "SYST", "LISEL", "C", 255, ""},
        {"E", "RESPTEXT", "SYST", "LISEL", "C", 255, ""}}},
      {"STFC_STRUCTURE",
       {{"I", "IMPORTSTRUCT", "RFCTEST", "", "u", 144, ""},
        {"E", "ECHOSTRUCT", "RFCTEST", "", "u", 144, ""},
        {"E", "RESPTEXT", "SYST", "LISEL", "C", 255, ""},
        {"T", "RFCTABLE", "RFCTEST", "", "", 144, ""}}},
      {"Z_VORTEL_ALL_TYPES",
       {{"I", "IMPORTSTRUCT", "ZALLTYPES", "", "u", 168, ""},
        {"E", "ECHOSTRUCT", "ZALLTYPES", "", "u", 168, ""},
        {"E", "RESPTEXT", "SYST", "LISEL", "C", 255, ""},
        {"T", "RFCTABLE", "ZALLTYPES", "", "", 168, ""}}},
      {"Z_RAISE_EXCEPTION",
       {{"I", "EXCEPTION", "DFIES", "FIELDNAME", "C", 30, "'EXAMPLE'"},
        {"I", "MESSAGE", "SYST", "LISEL", "C", 255, ""},
        {"X", "EXAMPLE", "", "", "", 0, ""},
        {"X", "OTHER", "", "", "", 0, ""}}},
      // QUERY_TABLE LIKE DD02L-TABNAME, as public copies of the module's
      // source declare it.
      {"RFC_READ_TABLE",
       {{"I", "QUERY_TABLE", "DD02L", "TABNAME", "C", tabname, ""},
        {"I", "DELIMITER", "SONV", "FLAG", "C", 1, "SPACE"},
        {"I", "NO_DATA", "SONV", "FLAG", "C", 1, "SPACE"},
        {"I", "ROWSKIPS", "SOID", "ACCNT", "I", 4, "0"},
        {"I", "ROWCOUNT", "SOID", "ACCNT", "I", 4, "0"},
        {"T", "OPTIONS", "RFC_DB_OPT", "", "", 72, ""},
        {"T", "FIELDS", "RFC_DB_FLD", "", "", 103, ""},
        {"T", "DATA", "TAB512", "", "", 512, ""},
        {"X", "TABLE_NOT_AVAILABLE", "", "", "", 0, ""},
        {"X", "TABLE_WITHOUT_DATA", "", "", "", 0, ""},
        {"X", "OPTION_NOT_VALID", "", "", "", 0, ""},
        {"X", "FIELD_NOT_VALID", "", "", "", 0, ""},
        {"X", "NOT_AUTHORIZED", "", "", "", 0, ""},
        {"X", "DATA_BUFFER_EXCEEDED", "", "", "", 0, ""}}},
      // BAPI interfaces as R/3 has them, with their lengths (stechno.net,
      // functions BAPI_FLIGHT_GETLIST and BAPI_TRANSACTION_COMMIT).
      {"BAPI_FLIGHT_GETLIST",
       {{"I", "AIRLINE", "BAPISFLKEY", "AIRLINEID", "C", 3, ""},
        {"I", "DESTINATION_FROM", "BAPISFLDST", "", "u", 28, ""},
        {"I", "DESTINATION_TO", "BAPISFLDST", "", "u", 28, ""},
        {"I", "MAX_ROWS", "BAPISFLAUX", "BAPIMAXROW", "I", 4, ""},
        {"T", "DATE_RANGE", "BAPISFLDRA", "", "", 19, ""},
        {"T", "EXTENSION_IN", "BAPIPAREX", "", "", 990, ""},
        {"T", "EXTENSION_OUT", "BAPIPAREX", "", "", 990, ""},
        {"T", "FLIGHT_LIST", "BAPISFLDAT", "", "", 121, ""},
        {"T", "RETURN", "BAPIRET2", "", "", 548, ""}}},
      {"BAPI_TRANSACTION_COMMIT",
       {{"I", "WAIT", "BAPITA", "WAIT", "C", 1, "SPACE"},
        {"E", "RETURN", "BAPIRET2", "", "u", 548, ""}}},
      {"BAPI_TRANSACTION_ROLLBACK", {{"E", "RETURN", "BAPIRET2", "", "u", 548, ""}}},
      // Keys of BAPISFLKEY, AVAILIBILITY of BAPISFLAVA, EXTENSION_IN and
      // EXTENSION_OUT (com/sun/jbi/sapbc/testutils/JUnitSAPRepository.java,
      // Sun's open-jbi-components).
      {"BAPI_FLIGHT_GETDETAIL",
       {{"I", "AIRLINEID", "BAPISFLKEY", "AIRLINEID", "C", 3, ""},
        {"I", "CONNECTIONID", "BAPISFLKEY", "CONNECTID", "N", 4, ""},
        {"I", "FLIGHTDATE", "BAPISFLKEY", "FLIGHTDATE", "D", 8, ""},
        {"E", "FLIGHT_DATA", "BAPISFLDAT", "", "u", 121, ""},
        {"E", "ADDITIONAL_INFO", "BAPISFLADD", "", "u", 28, ""},
        {"E", "AVAILIBILITY", "BAPISFLAVA", "", "u", 24, ""},
        {"T", "EXTENSION_IN", "BAPIPAREX", "", "", 990, ""},
        {"T", "EXTENSION_OUT", "BAPIPAREX", "", "", 990, ""},
        {"T", "RETURN", "BAPIRET2", "", "", 548, ""}}},
      // RESERVE_ONLY BAPISBODAT-RESERVED, TEST_RUN BAPISFLAUX-TESTRUN (SAP's
      // tutorial "Create a Simple RFC Interface" of SAP Application
      // Interface Framework).
      {"BAPI_FLBOOKING_CREATEFROMDATA",
       {{"I", "RESERVE_ONLY", "BAPISBODAT", "RESERVED", "C", 1, "SPACE"},
        {"I", "BOOKING_DATA", "BAPISBONEW", "", "u", 88, ""},
        {"I", "TEST_RUN", "BAPISFLAUX", "TESTRUN", "C", 1, "SPACE"},
        {"E", "AIRLINEID", "BAPISBOKEY", "AIRLINEID", "C", 3, ""},
        {"E", "BOOKINGNUMBER", "BAPISBOKEY", "BOOKINGID", "N", 8, ""},
        {"E", "TICKET_PRICE", "BAPISBOPRI", "", "u", 32, ""},
        {"T", "EXTENSION_IN", "BAPIPAREX", "", "", 990, ""},
        {"T", "RETURN", "BAPIRET2", "", "", 548, ""}}},
  };
  // Every module of the table must be known to the system on both releases.
  for (const Case &c2 : cases) {
    std::vector<InterfaceRow> rows;
    ASSERT_EQ(Interface(c.handle, c2.function, &rows), kRfcOk) << c2.function;
    // Compared before the element loop, so an extra or missing row stops this module's checks
    // instead of indexing past the end.
    ASSERT_EQ(rows.size(), c2.rows.size()) << c2.function;
    // Rows are compared by index, so reordering a module's parameters in the system breaks this
    // test.
    for (size_t i = 0; i < rows.size(); ++i) {
      const Row &e = c2.rows[i];
      const InterfaceRow &r = rows[i];
      // Labels each failure as MODULE-PARAMETER, e.g. "RFC_READ_TABLE-ROWSKIPS", which is also the
      // key of the text rule below.
      std::string where = std::string(c2.function) + "-" + e.parameter;
      EXPECT_EQ(r.paramclass, e.cls) << where;
      EXPECT_EQ(r.parameter, e.parameter) << where;
      EXPECT_EQ(r.tabname, e.tabname) << where;
      EXPECT_EQ(r.fieldname, e.fieldname) << where;
      EXPECT_EQ(r.exid, e.exid) << where;
      EXPECT_EQ(r.intlength, e.intlength) << where;
      // No parameter of these modules carries decimals.
      EXPECT_EQ(r.decimals, 0) << where;
      EXPECT_EQ(r.defaultValue, e.def) << where;
      // R/3 gives ROWSKIPS and ROWCOUNT no English short text (below).
      bool withoutText = where == "RFC_READ_TABLE-ROWSKIPS" || where == "RFC_READ_TABLE-ROWCOUNT";
      // Every other parameter, exceptions included, must have a non-empty text in the connection's
      // language.
      EXPECT_EQ(r.text.empty(), withoutText) << where;
    }
  }
}

TEST_P(SimMetadata, PositionsAndOffsetsCountWithinEachClass) {
  TestConnection c;
  std::vector<InterfaceRow> rows;
  ASSERT_EQ(Interface(c.handle, "RFC_SYSTEM_INFO", &rows), kRfcOk);
  std::vector<int32_t> positions, offsets;
  for (const InterfaceRow &r : rows) {
    positions.push_back(r.position);
    offsets.push_back(r.offset);
  }
  // Five exports numbered 1 to 5 in their order of listing.
  EXPECT_EQ(positions, (std::vector<int32_t>{1, 2, 3, 4, 5}));
  // Offsets add up the lengths before each export: three 4-byte integers give 0, 4 and 8. The
  // 200-byte RFCSI_EXPORT starts at 12, so the flag lands at 12+200=212.
  EXPECT_EQ(offsets, (std::vector<int32_t>{0, 4, 8, 12, 212}));
  ASSERT_EQ(Interface(c.handle, "DDIF_FIELDINFO_GET", &rows), kRfcOk);
  // Row 3 is DFIES_TAB, the first table after three imports: positions restart at 1 within each
  // class.
  EXPECT_EQ(rows[3].position, 1) << "the first table";
  // Row 5 is INTERNAL_ERROR, which follows NOT_FOUND among the exceptions.
  EXPECT_EQ(rows[5].position, 2) << "the second exception";
}

TEST_P(SimMetadata, ParameterTextsInTheAskedOrLogonLanguage) {
  TestConnection english;
  // The logon language here is given as "DE". The texts below show it is read as German.
  TestConnection german("CLIENT=800 USER=DEMO PASSWD=welcome LANG=DE");
  std::vector<InterfaceRow> rows;
  ASSERT_EQ(Interface(english.handle, "STFC_CONNECTION", &rows), kRfcOk);
  EXPECT_EQ(rows[0].text, "Text to echo");
  // An explicit language wins over the English logon.
  ASSERT_EQ(Interface(english.handle, "STFC_CONNECTION", &rows, "D"), kRfcOk);
  EXPECT_EQ(rows[0].text, "Zu spiegelnder Text");
  // With no language asked, the German logon language decides. The lowercase module name is still
  // found.
  ASSERT_EQ(Interface(german.handle, "stfc_connection", &rows), kRfcOk);
  EXPECT_EQ(rows[0].text, "Zu spiegelnder Text");
}

// RFC_READ_TABLE's short texts as R/3 has them: in English as PyRFC
// reports them (dyvenia/viadot, SAP RFC tests, test_get_function_parameters:
// none for ROWSKIPS and ROWCOUNT) and as SE37's call pattern writes them
// beside parameters and exceptions in ABAP programs on GitHub; in German as
// the SAP .NET Connector model of marcpab/EAI2023 documents the parameters
// (EAI.SAPNco.Utils/Model/RFC_READ_TABLE.autogen.cs). The German texts of
// the exceptions are the simulated system's own.
TEST_P(SimMetadata, ReadTableHasR3sShortTexts) {
  // One entry per interface row, in the system's order. A null German text leaves that row's
  // German text unchecked.
  const struct {
    const char *parameter, *english, *german;
  } cases[] = {
      {"QUERY_TABLE", "Table read", "Tabelle, aus der gelesen wird"},
      {"DELIMITER", "Sign for indicating field limits in DATA",
       "Zeichen f\xFCr Markierung von Feldgrenzen in DATA"},
      {"NO_DATA", "If <> SPACE, only FIELDS is filled", "falls <> SPACE, wird nur FIELDS gef\xFCllt"},
      {"ROWSKIPS", "", "Erste <rowskips> Treffer \xFC" "berspringen"},
      {"ROWCOUNT", "", "Maximale Trefferanzahl"},
      {"OPTIONS", "Selection entries, \"WHERE clauses\" (in)", "Selektionsangaben, \"WHERE-Klauseln\" (in)"},
      {"FIELDS", "Names (in) and structure (out) of fields read",
       "Namen (in) und Struktur (out) gelesener Felder"},
      {"DATA", "Data read (out)", "Gelesene Daten (512 Zeichen je Zeile)"},
      {"TABLE_NOT_AVAILABLE", "QUERY_TABLE not active in Dictionary", nullptr},
      {"TABLE_WITHOUT_DATA", "QUERY_TABLE is name of structure", nullptr},
      {"OPTION_NOT_VALID", "Selection entries (e.g. syntax) incorrect", nullptr},
      {"FIELD_NOT_VALID", "Field to be read not in table", nullptr},
      {"NOT_AUTHORIZED", "User not authorized to access QUERY_TABLE", nullptr},
      {"DATA_BUFFER_EXCEEDED", "Selected fields do not fit into structure DATA", nullptr},
  };
  TestConnection c;
  std::vector<InterfaceRow> english, german;
  ASSERT_EQ(Interface(c.handle, "RFC_READ_TABLE", &english, "E"), kRfcOk);
  ASSERT_EQ(Interface(c.handle, "RFC_READ_TABLE", &german, "D"), kRfcOk);
  // Both languages must list all 14 rows, so indexing cases by the row number stays in range.
  ASSERT_EQ(english.size(), std::size(cases));
  ASSERT_EQ(german.size(), std::size(cases));
  for (size_t i = 0; i < english.size(); ++i) {
    EXPECT_EQ(english[i].parameter, cases[i].parameter);
    EXPECT_EQ(english[i].text, cases[i].english) << cases[i].parameter;
    // Only the German exception texts are skipped. Their English texts are always compared.
    if (cases[i].german != nullptr) {
      EXPECT_EQ(german[i].text, cases[i].german) << cases[i].parameter;
    }
  }
}

TEST_P(SimMetadata, UnknownFunctionModuleRaisesFuNotFound) {
  TestConnection c;
  std::vector<InterfaceRow> rows;
  // Both an unknown name and an empty one must raise FU_NOT_FOUND and leave the rows cleared.
  for (const char *name : {"Z_NOT_THERE", ""}) {
    ASSERT_EQ(Interface(c.handle, name, &rows), kRfcException) << name;
    EXPECT_EQ(LastKey(), "FU_NOT_FOUND");
    EXPECT_TRUE(rows.empty());
  }
  // After the loop the last call was for the empty name, whose blank leaves two spaces in the
  // message.
  EXPECT_EQ(LastMessage(), "Function module  not found");
  // Called once more so the message can be checked to name the module asked for.
  Interface(c.handle, "Z_NOT_THERE", &rows);
  EXPECT_EQ(LastMessage(), "Function module Z_NOT_THERE not found");
}

// One field a definition should hold; decimals below 0 and a null exid are
// not compared.
struct ExpectedField {
  // The field's name. It is also appended to the failure label of the other comparisons.
  const char *name;
  // The offset and internal length are always compared. A decimals value below 0 skips its
  // comparison.
  int offset, length, decimals;
  // A null exid skips the type comparison. RfcTestAsRThreeHasIt relies on this.
  const char *exid;
};

// Compares a definition's fields with expected, field for field, in order.
void ExpectFields(const TestDefinition &d, const std::vector<ExpectedField> &expected, const std::string &what) {
  // The ASSERT returns from this helper only: the calling test goes on with its later checks.
  ASSERT_EQ(d.fields.size(), expected.size()) << what;
  for (size_t i = 0; i < expected.size(); ++i) {
    const ExpectedField &e = expected[i];
    const std::string where = what + "-" + e.name;
    // A wrong name is labelled with the definition alone, since the expected name would mislead
    // the label.
    EXPECT_EQ(d.fields[i].name, e.name) << what;
    EXPECT_EQ(d.fields[i].offset, e.offset) << where;
    EXPECT_EQ(d.fields[i].intlength, e.length) << where;
    if (e.decimals >= 0) {
      EXPECT_EQ(d.fields[i].decimals, e.decimals) << where;
    }
    if (e.exid) {
      EXPECT_EQ(d.fields[i].exid, e.exid) << where;
    }
  }
}

// RFC_FIELDS and RFC_FUNINT as the system defines them: the built-in
// layouts of the release, field for field; from release 4 on RFC_FUNINT
// carries OPTIONAL after the fields the library reads (RFC_FUNINT rows of
// 402 bytes in Unicode, the last a 1-character field, in oisee/open-rfc-go's
// decoder), so that its rows are longer than the library's layout.
TEST_P(SimMetadata, BuiltInRowLayoutsOfTheRelease) {
  TestConnection c;
  // The width of TABNAME and FIELDNAME in both built-in layouts.
  const int n = Release3() ? 10 : 30;
  // Each offset is the previous one plus its length. For n=30: POSITION at 60, OFFSET at 64,
  // INTLENGTH at 68, DECIMALS at 72, EXID at 76.
  std::vector<ExpectedField> fields = {
      {"TABNAME", 0, n, -1, "C"},           {"FIELDNAME", n, n, -1, "C"},
      {"POSITION", 2 * n, 4, -1, "I"},      {"OFFSET", 2 * n + 4, 4, -1, "I"},
      {"INTLENGTH", 2 * n + 8, 4, -1, "I"}, {"DECIMALS", 2 * n + 12, 4, -1, "I"},
      {"EXID", 2 * n + 16, 1, -1, "C"}};
  const FunintLayout &l = Layout();
  // Built from the same FunintLayout that Interface decodes with, so the system's definition and
  // the helper's offsets cannot drift apart unnoticed.
  std::vector<ExpectedField> funint = {
      {"PARAMCLASS", 0, 1, -1, "C"},
      {"PARAMETER", 1, 30, -1, "C"},
      {"TABNAME", static_cast<int>(l.tabname), n, -1, "C"},
      {"FIELDNAME", static_cast<int>(l.fieldname), n, -1, "C"},
      {"EXID", static_cast<int>(l.exid), 1, -1, "C"},
      {"POSITION", static_cast<int>(l.position), 4, -1, "I"},
      {"OFFSET", static_cast<int>(l.offset), 4, -1, "I"},
      {"INTLENGTH", static_cast<int>(l.intlength), 4, -1, "I"},
      {"DECIMALS", static_cast<int>(l.decimals), 4, -1, "I"},
      {"DEFAULT", static_cast<int>(l.def), 21, -1, "C"},
      {"PARAMTEXT", static_cast<int>(l.text), 79, -1, "C"},
  };
  // OPTIONAL follows PARAMTEXT at byte 208. The layout length of 212 is what the release-4
  // RFC_FUNINT is compared with below.
  if (!Release3())
    funint.push_back({"OPTIONAL", 208, 1, -1, "C"});
  // Checks both built-in structures with one body: the name, the expected total length and the
  // expected field list.
  for (const auto &[name, length, expected] :
       {std::tuple{"RFC_FIELDS", Release3() ? 40 : 80, fields},
        std::tuple{"RFC_FUNINT", Release3() ? 168 : 212, funint}}) {
    // Define is given the release so it can read the definition in that release's format.
    TestDefinition d = Define(c.handle, Release3(), name);
    ASSERT_EQ(d.result, kRfcOk) << name;
    EXPECT_EQ(d.length, length) << name;
    ExpectFields(d, expected, name);
    // Positions run 1, 2, 3 ... in the order the fields are listed.
    for (size_t i = 0; i < d.fields.size(); ++i)
      EXPECT_EQ(d.fields[i].position, static_cast<int32_t>(i + 1)) << name;
  }
}

TEST_P(SimMetadata, StructureDefinitionOfEveryTypeByNaturalAlignment) {
  TestConnection c;
  // The table name is given in lowercase on purpose.
  TestDefinition d = Define(c.handle, Release3(), "zalltypes"); // names are found in any case
  ASSERT_EQ(d.result, kRfcOk);
  // RFCPACKED at 153 with length 8 ends at 161. The 8-byte float gives the structure an alignment
  // of 8, so the length is 168.
  EXPECT_EQ(d.length, 168); // 161 rounded up to the float's 8
  // Each field starts at the next multiple of its own alignment: RFCINT2 moves from 9 to 10,
  // RFCINT4 from 17 to 20 and RFCHEX3 stays at 24. RFCFLOAT reports 16 decimals and RFCPACKED 2.
  ExpectFields(d, {
      {"RFCFLOAT", 0, 8, 16, "F"},  {"RFCCHAR1", 8, 1, 0, "C"},   {"RFCINT2", 10, 2, 0, "s"},
      {"RFCINT1", 12, 1, 0, "b"},   {"RFCCHAR4", 13, 4, 0, "C"},  {"RFCINT4", 20, 4, 0, "I"},
      {"RFCHEX3", 24, 3, 0, "X"},   {"RFCCHAR2", 27, 2, 0, "C"},  {"RFCTIME", 29, 6, 0, "T"},
      {"RFCDATE", 35, 8, 0, "D"},   {"RFCDATA1", 43, 50, 0, "C"}, {"RFCDATA2", 93, 50, 0, "C"},
      {"RFCNUMC", 143, 10, 0, "N"}, {"RFCPACKED", 153, 8, 2, "P"},
  }, "ZALLTYPES");
}

// RFCTEST as R/3 has it: 12 fields, 144 bytes, RFCFLOAT with 16 decimals
// (SAP/PyRFC tests/data/func_desc_STFC_STRUCTURE.py, non-Unicode lengths
// and offsets).
TEST_P(SimMetadata, RfcTestAsRThreeHasIt) {
  TestConnection c;
  TestDefinition d = Define(c.handle, Release3(), "RFCTEST");
  ASSERT_EQ(d.result, kRfcOk);
  // RFCDATA2 at 93 with length 50 ends at 143. Rounding to the float's 8 gives 144.
  EXPECT_EQ(d.length, 144);
  // The same first twelve fields and offsets as ZALLTYPES, without RFCNUMC and RFCPACKED. Types
  // are not compared here.
  ExpectFields(d, {
      {"RFCFLOAT", 0, 8, 16, nullptr},  {"RFCCHAR1", 8, 1, 0, nullptr},   {"RFCINT2", 10, 2, 0, nullptr},
      {"RFCINT1", 12, 1, 0, nullptr},   {"RFCCHAR4", 13, 4, 0, nullptr},  {"RFCINT4", 20, 4, 0, nullptr},
      {"RFCHEX3", 24, 3, 0, nullptr},   {"RFCCHAR2", 27, 2, 0, nullptr},  {"RFCTIME", 29, 6, 0, nullptr},
      {"RFCDATE", 35, 8, 0, nullptr},   {"RFCDATA1", 43, 50, 0, nullptr}, {"RFCDATA2", 93, 50, 0, nullptr},
  }, "RFCTEST");
}

// A reader with the library's shorter RFC_FUNINT gets the first bytes of
// each row whole, OPTIONAL cut off cleanly: X for an import with a default.
TEST_P(SimMetadata, TheLibrarysFunintCutsOptionalOffCleanly) {
  // Release 3 RFC_FUNINT ends at 168 with no OPTIONAL byte, so there is nothing to cut.
  if (Release3())
    GTEST_SKIP() << "release 3 has no OPTIONAL";
  TestConnection c;
  // Reads the raw PARAMS rows of RFC_GET_FUNCTION_INTERFACE's own interface at the given row
  // length. LANGUAGE is not sent.
  auto rawRows = [&](uint32_t length) {
    TestTable params("PARAMS", length);
    std::string name = Fixed("RFC_GET_FUNCTION_INTERFACE", 30);
    RfcParameter sending[] = {{"FUNCNAME", 8, kRfcTypeChar, 30, &name[0]}, {}};
    RfcParameter receiving[] = {{}};
    RfcTable tables[] = {{"PARAMS", 6, 0, length, params.itab, 0, 0}, {}};
    char *exception = nullptr;
    EXPECT_EQ(RfcCallReceive(c.handle, "RFC_GET_FUNCTION_INTERFACE", sending, receiving, tables,
                             &exception),
              kRfcOk);
    std::vector<std::string> lines;
    for (uint32_t i = 1; i <= params.Fill(); ++i)
      lines.push_back(params.Line(i));
    return lines;
  };
  // 212 is the system's full row and 208 the row the library's layout reads.
  std::vector<std::string> whole = rawRows(212), cut = rawRows(208);
  // Five rows: FUNCNAME, LANGUAGE, PARAMS and the two exceptions.
  ASSERT_EQ(whole.size(), 5u);
  ASSERT_EQ(cut.size(), whole.size());
  // Byte 208 is OPTIONAL, the first byte past the library's layout.
  EXPECT_EQ(whole[0][208], ' ') << "FUNCNAME has no default";
  EXPECT_EQ(whole[1][208], 'X') << "LANGUAGE defaults to SY-LANGU";
  for (size_t i = 0; i < whole.size(); ++i)
    EXPECT_EQ(cut[i], whole[i].substr(0, 208)) << "row " << i + 1;
}

TEST_P(SimMetadata, UnknownStructureRaisesAnException) {
  TestConnection c;
  // The message quotes the name in uppercase, as given here.
  TestDefinition d = Define(c.handle, Release3(), "ZNOSUCH");
  EXPECT_EQ(d.result, kRfcException);
  EXPECT_EQ(LastKey(), "TABLE_NOT_ACTIVE");
  EXPECT_EQ(LastMessage(), "Table ZNOSUCH is not active in the dictionary");
  EXPECT_TRUE(d.fields.empty());
}

TEST_P(SimMetadata, SystemInfoCarriesTheReleaseAtOffset111) {
  TestConnection c;
  int32_t current = -1, maximal = -1, delay = -1;
  // Every byte is preset to '#', so any byte the call leaves unwritten shows up in the find below.
  std::string info(200, '#');
  char complete = '#';
  // The second member is the length of each parameter's name, e.g. 17 for CURRENT_RESOURCES and 12
  // for RFCSI_EXPORT.
  RfcParameter receiving[] = {{"CURRENT_RESOURCES", 17, kRfcTypeInt, 4, &current},
                              {"MAXIMAL_RESOURCES", 17, kRfcTypeInt, 4, &maximal},
                              {"RECOMMENDED_DELAY", 17, kRfcTypeInt, 4, &delay},
                              {"RFCSI_EXPORT", 12, kRfcTypeChar, 200, &info[0]},
                              {"RFC_LOGIN_COMPLETE", 18, kRfcTypeChar, 1, &complete},
                              {}};
  RfcParameter none[] = {{}};
  RfcTable tables[] = {{}};
  // Call and receive are made as two steps here, unlike the RfcCallReceive used elsewhere in this
  // file.
  ASSERT_EQ(RfcCall(c.handle, "RFC_SYSTEM_INFO", none, tables), kRfcOk);
  char *exception = nullptr;
  ASSERT_EQ(RfcReceive(c.handle, receiving, tables, &exception), kRfcOk);
  // The four bytes at offset 111 hold the release name padded with a blank, e.g. "46C ".
  EXPECT_EQ(info.substr(111, 4), std::string(GetParam()) + " ");
  EXPECT_EQ(info.substr(53, 3), "SIM") << "RFCSYSID";
  // No '#' may remain: the system fills all 200 bytes of RFCSI_EXPORT.
  EXPECT_EQ(info.find('#'), std::string::npos);
  EXPECT_EQ(complete, 'X');
  EXPECT_GT(maximal, 0);
  EXPECT_GE(maximal, current);
  // The recommended delay is 0, and current resources never exceed the maximum.
  EXPECT_EQ(delay, 0);
}

// DFIES rows read through the DFIES layout that the system defines.
struct FieldTexts {
  // The RFC return code of the DDIF_FIELDINFO_GET call.
  int result;
  // One map per DFIES row, keyed by field name, each value decoded by FieldText.
  std::vector<std::map<std::string, std::string>> rows;
};

FieldTexts FieldInfo(RfcHandle handle, bool release3, const std::string &table,
                     const std::string &field, const std::string &language) {
  // The DFIES definition is read first, because both the installed row type and the table's row
  // length depend on it.
  TestDefinition dfies = Define(handle, release3, "DFIES");
  // Unlike Interface, this call passes a row type, so the library maps each DFIES row through the
  // definition the system gave.
  RfcTypeHandle rowType = InstallDefinition("DFIES", dfies);
  TestTable rows("DFIES_TAB", static_cast<uint32_t>(dfies.length));
  std::string tabname = Fixed(table, 30), fieldname = Fixed(field, 30), langu = Fixed(language, 1);
  RfcParameter sending[] = {{"TABNAME", 7, kRfcTypeChar, 30, &tabname[0]},
                            {"FIELDNAME", 9, kRfcTypeChar, 30, &fieldname[0]},
                            {"LANGU", 5, kRfcTypeChar, 1, &langu[0]},
                            {}};
  RfcParameter receiving[] = {{}};
  // The row length is taken from the created table through ItLeng, not from dfies.length directly.
  RfcTable tables[] = {{"DFIES_TAB", 9, rowType, ItLeng(rows.itab), rows.itab, 0, 0}, {}};
  char *exception = nullptr;
  FieldTexts result;
  result.result = RfcCallReceive(handle, "DDIF_FIELDINFO_GET", sending, receiving, tables,
                                 &exception);
  // Rows are decoded whatever the result, so a failed call yields no maps if the table stays
  // empty.
  for (uint32_t i = 1; i <= rows.Fill(); ++i) {
    std::string line = rows.Line(i);
    std::map<std::string, std::string> row;
    for (const TestFieldRow &f : dfies.fields)
      row[f.name] = FieldText(line, f.offset, f.intlength);
    result.rows.push_back(row);
  }
  return result;
}

TEST_P(SimMetadata, FieldTextsInTwoLanguages) {
  TestConnection english;
  // This logon gives the language as "D", where ParameterTextsInTheAskedOrLogonLanguage gives
  // "DE".
  TestConnection german("CLIENT=800 USER=DEMO PASSWD=welcome LANG=D");
  FieldTexts e = FieldInfo(english.handle, Release3(), "ZALLTYPES", "RFCINT4", "");
  ASSERT_EQ(e.result, kRfcOk);
  ASSERT_EQ(e.rows.size(), 1u);
  std::map<std::string, std::string> row = e.rows[0];
  EXPECT_EQ(row["TABNAME"], "ZALLTYPES");
  EXPECT_EQ(row["FIELDNAME"], "RFCINT4");
  EXPECT_EQ(row["LFIELDNAME"], "RFCINT4");
  EXPECT_EQ(row["LANGU"], "E");
  // Numeric DFIES fields are zero-padded text. RFCINT4 is the sixth field of ZALLTYPES, at offset
  // 20.
  EXPECT_EQ(row["POSITION"], "0006");
  EXPECT_EQ(row["OFFSET"], "000020");
  // LENG is the 10-digit display length of an INT4, while INTLEN is its 4 bytes.
  EXPECT_EQ(row["LENG"], "000010");
  EXPECT_EQ(row["INTLEN"], "000004");
  EXPECT_EQ(row["DECIMALS"], "000000");
  EXPECT_EQ(row["DATATYPE"], "INT4");
  EXPECT_EQ(row["INTTYPE"], "I");
  EXPECT_EQ(row["SCRTEXT_L"], "INT4 field");
  EXPECT_EQ(row["FIELDTEXT"], "INT4 field");
  EXPECT_EQ(row["SCRTEXT_S"], "INT4 field");

  // Table, field and language may all be lowercase. The row reports the language as "D".
  FieldTexts d = FieldInfo(english.handle, Release3(), "zalltypes", "rfcint4", "d");
  ASSERT_EQ(d.rows.size(), 1u);
  EXPECT_EQ(d.rows[0]["SCRTEXT_L"], "INT4-Feld");
  EXPECT_EQ(d.rows[0]["LANGU"], "D");
  // With no language asked, the German logon decides. RFCPACKED shows its 2 decimals.
  FieldTexts logon = FieldInfo(german.handle, Release3(), "ZALLTYPES", "RFCPACKED", "");
  ASSERT_EQ(logon.rows.size(), 1u);
  EXPECT_EQ(logon.rows[0]["SCRTEXT_L"], "Gepackte Zahl mit 2 Dezimalstellen");
  EXPECT_EQ(logon.rows[0]["DECIMALS"], "000002");
  // A language without texts still yields the row, with empty texts.
  FieldTexts other = FieldInfo(english.handle, Release3(), "ZALLTYPES", "RFCINT4", "F");
  ASSERT_EQ(other.rows.size(), 1u);
  EXPECT_EQ(other.rows[0]["SCRTEXT_L"], "") << "a language without texts";
  // With no field name, all 14 fields of ZALLTYPES come back.
  FieldTexts all = FieldInfo(english.handle, Release3(), "ZALLTYPES", "", "E");
  EXPECT_EQ(all.rows.size(), 14u) << "no field name: every field";
}

// The field texts of RFC_READ_TABLE's tables as R/3 has them: RFC_DB_FLD's
// in English (datapanda.eu/en/sap/table/RFC_DB_FLD), and in German those of
// RFC_DB_FLD, RFC_DB_OPT and TAB512 (the SAP .NET Connector model of
// marcpab/EAI2023, EAI.SAPNco.Utils/Model/_structure). No public source
// has RFC_DB_OPT-TEXT and TAB512-WA in English (null: not checked).
TEST_P(SimMetadata, ReadTableStructuresHaveR3sFieldTexts) {
  const struct {
    const char *table, *field, *english, *german;
  } cases[] = {
      {"RFC_DB_FLD", "FIELDNAME", "Field Name", "Feldname"},
      {"RFC_DB_FLD", "OFFSET", "Offset of a field", "Offset eines Feldes in Workarea"},
      {"RFC_DB_FLD", "LENGTH", "Length (No. of Characters)", "L\xE4nge (Anzahl der Zeichen)"},
      {"RFC_DB_FLD", "TYPE", "ABAP data type (C,D,N,...)", "ABAP-Datentyp (C,D,N,...)"},
      {"RFC_DB_FLD", "FIELDTEXT", "Short Description of Repository Objects",
       "Kurzbeschreibung von Repository-Objekten"},
      {"RFC_DB_OPT", "TEXT", nullptr, "Textzeile einer Nachricht"},
      {"TAB512", "WA", nullptr, "Charakterfeld der L\xE4nge 512"},
  };
  TestConnection c;
  for (const auto &k : cases)
    for (const char *language : {"E", "D"}) {
      // The first character of the language picks the column. A null entry is not checked.
      const char *expected = *language == 'E' ? k.english : k.german;
      if (expected == nullptr)
        continue;
      // Each table and field is read in each language over the same connection.
      FieldTexts read = FieldInfo(c.handle, Release3(), k.table, k.field, language);
      ASSERT_EQ(read.rows.size(), 1u) << k.table << "-" << k.field;
      EXPECT_EQ(read.rows[0]["FIELDTEXT"], expected) << k.table << "-" << k.field << " " << language;
    }
}

// DFIES as R/3 has it: its fields in R/3's order, REFTABLE, REFFIELD and
// CONVEXIT among them and FIELDTEXT before REPTEXT, up to LFIELDNAME (the
// DFIES field list beside oisee/open-rfc-go's RFC_FUNINT decoder; the
// fields after LFIELDNAME came with later releases).
TEST_P(SimMetadata, DfiesHasRThreesFieldsInItsOrder) {
  TestConnection c;
  TestDefinition dfies = Define(c.handle, Release3(), "DFIES");
  ASSERT_EQ(dfies.result, kRfcOk);
  std::vector<std::string> names;
  for (const TestFieldRow &f : dfies.fields)
    names.push_back(f.name);
  const std::vector<std::string> expected{
      "TABNAME",   "FIELDNAME",  "LANGU",     "POSITION",  "OFFSET",    "DOMNAME",   "ROLLNAME",
      "CHECKTABLE", "LENG",      "INTLEN",    "OUTPUTLEN", "DECIMALS",  "DATATYPE",  "INTTYPE",
      "REFTABLE",  "REFFIELD",   "PRECFIELD", "AUTHORID",  "MEMORYID",  "LOGFLAG",   "MASK",
      "MASKLEN",   "CONVEXIT",   "HEADLEN",   "SCRLEN1",   "SCRLEN2",   "SCRLEN3",   "FIELDTEXT",
      "REPTEXT",   "SCRTEXT_S",  "SCRTEXT_M", "SCRTEXT_L", "KEYFLAG",   "LOWERCASE", "MAC",
      "GENKEY",    "NOFORKEY",   "VALEXI",    "NOAUTHCH",  "SIGN",      "DYNPFLD",   "F4AVAILABL",
      "COMPTYPE",  "LFIELDNAME"};
  // The whole list is compared in order, so adding, dropping or moving a DFIES field breaks this
  // test.
  EXPECT_EQ(names, expected);
  // Every field is text (numbers as numeric text): 669 characters.
  EXPECT_EQ(dfies.length, 669);
}

TEST_P(SimMetadata, FieldInfoOfUnknownTableOrField) {
  TestConnection c;
  // An unknown table raises NOT_FOUND even though no field name is given.
  EXPECT_EQ(FieldInfo(c.handle, Release3(), "ZNOSUCH", "", "E").result, kRfcException);
  EXPECT_EQ(LastKey(), "NOT_FOUND");
  EXPECT_EQ(LastMessage(), "Table ZNOSUCH not found in the dictionary");
  // A known table with an unknown field also raises an exception and returns no rows.
  FieldTexts f = FieldInfo(c.handle, Release3(), "RFCTEST", "NOFIELD", "E");
  EXPECT_EQ(f.result, kRfcException);
  EXPECT_TRUE(f.rows.empty());
  EXPECT_EQ(LastMessage(), "Field RFCTEST-NOFIELD not found");
}

// Every TEST_P above runs twice, once on a 46C system and once on a 31I system.
INSTANTIATE_TEST_SUITE_P(Releases, SimMetadata, ::testing::Values("46C", "31I"));

} // namespace
