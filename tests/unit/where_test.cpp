// The WHERE condition of RFC_READ_TABLE: the parser's SQL text and bound
// values, its refusals, conditions run against SBOOK and compared with the
// same test made on every row, and injection attempts that come back as
// OPTION_NOT_VALID (or match nothing) with every table unchanged.
#include "sim/engine/control.h"
#include "sim/read_table/where.h"
#include "tests/support/read_table_call.h"
#include "tests/support/where_fields.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

std::vector<SimAppField> Fields() { return WhereFields(); }

// A bound value as text: T:text, I:number, R:number, B:hex.
std::string Show(const SimSqlValue &v) {
  switch (v.kind) {
  case SimSqlValue::kInteger:
    return "I:" + std::to_string(v.integer);
  case SimSqlValue::kReal:
    return "R:" + std::to_string(v.real);
  case SimSqlValue::kBlob: {
    std::string hex = "B:";
    for (unsigned char c : v.bytes) {
      hex += "0123456789ABCDEF"[c >> 4];
      hex += "0123456789ABCDEF"[c & 15];
    }
    return hex;
  }
  default:
    return "T:" + v.bytes;
  }
}

TEST(SimWhere, ConditionsBecomeSqlWithEveryValueBound) {
  struct Case {
    std::vector<std::string> lines;
    const char *sql;
    std::vector<std::string> values;
  } cases[] = {
      {{}, "", {}},
      {{"   ", ""}, "", {}},
      {{"CARRID = 'LH'"}, "\"CARRID\" = ?", {"T:LH"}},
      {{"carrid eq 'LH ' and connid between '17' and 400"},
       "\"CARRID\" = ? AND \"CONNID\" BETWEEN ? AND ?", {"T:LH", "T:0017", "T:0400"}},
      {{"CARRID = 'LH' AND", "CONNID <> '0400'"}, "\"CARRID\" = ? AND \"CONNID\" <> ?",
       {"T:LH", "T:0400"}},
      {{"NOT ( CARRID IN ('AA','LH') OR PRICE >= '500.5' )"},
       "NOT ((\"CARRID\" IN (?, ?) OR \"PRICE\" >= ?))", {"T:AA", "T:LH", "I:50050"}},
      {{"CARRID = 'AA' OR CARRID = 'LH' AND NOT CONNID = '1'"},
       "\"CARRID\" = ? OR \"CARRID\" = ? AND NOT (\"CONNID\" = ?)", {"T:AA", "T:LH", "T:0001"}},
      {{"(CARRID='AA')OR(CONNID><'2')"}, "(\"CARRID\" = ?) OR (\"CONNID\" <> ?)", {"T:AA", "T:0002"}},
      {{"PASSNAME = 'O''Brien'"}, "\"PASSNAME\" = ?", {"T:O'Brien"}},
      {{"PASSNAME = 'x'' OR ''1''=''1'"}, "\"PASSNAME\" = ?", {"T:x' OR '1'='1"}},
      {{"PASSNAME LIKE 'A%_[*?'"}, "\"PASSNAME\" GLOB ?", {"T:A*?[[][*][?]"}},
      {{"PASSNAME NOT LIKE '50#%%' ESCAPE '#'"}, "\"PASSNAME\" NOT GLOB ?", {"T:50%*"}},
      // A blank after an escaped escape character is a trailing blank like
      // any other; a blank escaped itself stays.
      {{"PASSNAME LIKE 'ab## ' ESCAPE '#'"}, "\"PASSNAME\" GLOB ?", {"T:ab#"}},
      {{"PASSNAME LIKE 'ab# ' ESCAPE '#'"}, "\"PASSNAME\" GLOB ?", {"T:ab "}},
      {{"FLDATE LIKE '2025%'"}, "\"FLDATE\" GLOB ?", {"T:2025*"}},
      {{"PRICE < '-0.5' AND PRICE > '12-' AND PRICE <= 3"},
       "\"PRICE\" < ? AND \"PRICE\" > ? AND \"PRICE\" <= ?", {"I:-50", "I:-1200", "I:300"}},
      {{"SEATSMAX GE -5 AND PERIOD LT '255' AND SMALL = '-32768'"},
       "\"SEATSMAX\" >= ? AND \"PERIOD\" < ? AND \"SMALL\" = ?", {"I:-5", "I:255", "I:-32768"}},
      {{"RATIO > '1.5E3' AND CODE = 'cafe'"}, "\"RATIO\" > ? AND \"CODE\" = ?",
       {"R:1500.000000", "B:CAFE"}},
      {{"FLDATE NOT BETWEEN '20250101' AND '20251231' AND DEPTIME = '101000'"},
       "\"FLDATE\" NOT BETWEEN ? AND ? AND \"DEPTIME\" = ?", {"T:20250101", "T:20251231", "T:101000"}},
      {{"FLDATE = '' AND CONNID = ''"}, "\"FLDATE\" = ? AND \"CONNID\" = ?", {"T:00000000", "T:0000"}},
  };
  for (const Case &c : cases) {
    SimWhere where;
    std::string error;
    std::string what = c.lines.empty() ? "(none)" : c.lines[0];
    ASSERT_TRUE(SimWhereParse(c.lines, Fields(), &where, &error)) << what << ": " << error;
    EXPECT_EQ(where.sql, c.sql) << what;
    std::vector<std::string> values;
    for (const SimSqlValue &v : where.values)
      values.push_back(Show(v));
    EXPECT_EQ(values, c.values) << what;
    EXPECT_EQ(where.sql.find('\''), std::string::npos) << what; // no literal in the SQL text
  }
}

// The fields that a condition holds to one value, whatever else it says
// (compared with = in its top-level AND, also within parentheses), and the
// filter spelling: the same SQL with every field as +"NAME".
TEST(SimWhere, FixedFieldsAndTheFilterSpelling) {
  struct Case {
    std::vector<std::string> lines;
    std::vector<std::string> fixed; // field=value
  } cases[] = {
      {{"CARRID = 'LH'"}, {"CARRID=T:LH"}},
      {{"carrid eq 'LH' and connid = 17 and fldate > '20250101'"}, {"CARRID=T:LH", "CONNID=T:0017"}},
      {{"( CARRID = 'LH' AND ( CONNID = '1' ) ) AND PRICE = '1.5'"},
       {"CARRID=T:LH", "CONNID=T:0001", "PRICE=I:150"}},
      {{"CARRID = 'LH' AND ( CONNID = '1' OR CONNID = '2' )"}, {"CARRID=T:LH"}},
      {{"NOT CARRID = 'LH' AND CONNID = '1'"}, {"CONNID=T:0001"}},
      {{"NOT ( CARRID = 'LH' AND CONNID = '1' )"}, {}},
      {{"CARRID = 'LH' OR CARRID = 'AA'"}, {}},
      {{"CARRID = 'AA' OR CARRID = 'LH' AND CONNID = '1'"}, {}},
      {{"CARRID IN ('LH') AND CONNID BETWEEN 1 AND 1 AND FLDATE >= '20250101'"}, {}},
      {{"CARRID <> 'LH' AND CONNID NE '1' AND PASSNAME LIKE 'A'"}, {}},
  };
  for (const Case &c : cases) {
    SimWhere where;
    std::string error;
    ASSERT_TRUE(SimWhereParse(c.lines, Fields(), &where, &error)) << c.lines[0] << ": " << error;
    std::vector<std::string> fixed;
    for (const SimWhereFixed &f : where.fixed)
      fixed.push_back(f.field + "=" + Show(f.value));
    EXPECT_EQ(fixed, c.fixed) << c.lines[0];
  }
  SimWhere where;
  std::string error;
  ASSERT_TRUE(SimWhereParse({"CARRID = 'LH' AND NOT ( CONNID IN (1, 2) OR PASSNAME LIKE 'A%' )"},
                            Fields(), &where, &error))
      << error;
  EXPECT_EQ(where.filter, "+\"CARRID\" = ? AND NOT ((+\"CONNID\" IN (?, ?) OR +\"PASSNAME\" GLOB ?))");
  EXPECT_EQ(where.sql, "\"CARRID\" = ? AND NOT ((\"CONNID\" IN (?, ?) OR \"PASSNAME\" GLOB ?))");
}

// OPTIONS lines of IN lists of 'LH' for CARRID, count values in all, each
// list as long as one may be, joined by OR.
std::vector<std::string> Lists(int count) {
  std::vector<std::string> lines{"CARRID IN ('LH'"};
  for (int n = 1; n < count; ++n) {
    std::string token = n % kSimWhereMaxListValues == 0 ? ") OR CARRID IN ('LH'" : ",'LH'";
    if (lines.back().size() + token.size() > 72)
      lines.emplace_back();
    lines.back() += token;
  }
  lines.back() += ")";
  return lines;
}

// A key bound as text: [ or ( for a lower bound inclusive or not, ] or )
// for an upper one, the values between; "-" for no bound.
std::string ShowBound(const SimKeyBound &b, bool low) {
  if (b.values.empty())
    return "-";
  std::string text = low ? (b.inclusive ? "[" : "(") : "";
  for (const SimSqlValue &v : b.values)
    text += (text.size() > 1 ? " " : "") + Show(v);
  return text + (low ? "" : b.inclusive ? "]" : ")");
}

// The stretch of the key (MANDT, CARRID, CONNID, FLDATE of SFLIGHT) that a
// condition's rows lie in: never narrower than its rows, as narrow as the
// key fields' comparisons tell, joined through AND and OR.
TEST(SimWhere, TheKeySpanHoldsEveryRowOfTheCondition) {
  std::vector<SimAppField> fields = Fields();
  for (SimAppField &f : fields)
    f.key = f.name == "CARRID" || f.name == "CONNID" || f.name == "FLDATE";
  SimAppField client;
  client.name = "MANDT";
  client.intlength = client.leng = 3;
  client.key = true;
  fields.insert(fields.begin(), client);
  struct Case {
    std::vector<std::string> lines;
    const char *low, *high;
    bool exact; // the span holds no row more than the condition
  } cases[] = {
      {{}, "-", "-", true},
      {{"CARRID = 'LH'"}, "[T:LH", "T:LH]", true},
      {{"CARRID > 'LH' AND CARRID <= 'UA'"}, "(T:LH", "T:UA]", true},
      {{"CARRID BETWEEN 'AA' AND 'LH'"}, "[T:AA", "T:LH]", true},
      {{"CARRID NOT BETWEEN 'AA' AND 'LH'"}, "-", "-", false},
      {{"CARRID = 'LH' AND CONNID >= '0400' AND CONNID < 402"}, "[T:LH T:0400", "T:LH T:0402)", true},
      {{"CARRID = 'LH' AND CONNID = '0400' AND FLDATE = '20250115'"},
       "[T:LH T:0400 T:20250115", "T:LH T:0400 T:20250115]", true},
      // A gap in the key: FLDATE tells nothing without CONNID.
      {{"CARRID = 'LH' AND FLDATE = '20250115'"}, "[T:LH", "T:LH]", false},
      {{"CONNID = '0400'"}, "-", "-", false},
      {{"MANDT = '800' AND CARRID = 'LH'"}, "[T:LH", "T:LH]", false},
      // The form of a key range: field by field as the key sorts.
      {{"( CARRID > 'LH' ) OR ( CARRID = 'LH' AND CONNID >= '0400' )"}, "[T:LH T:0400", "-", true},
      {{"( ( CARRID > 'AA' ) OR ( CARRID = 'AA' AND CONNID > '0017' ) OR",
        "( CARRID = 'AA' AND CONNID = '0017' AND FLDATE >= '20250115' ) ) AND",
        "( ( CARRID < 'LH' ) OR ( CARRID = 'LH' AND CONNID < '0400' ) )"},
       "[T:AA T:0017 T:20250115", "T:LH T:0400)", true},
      {{"CARRID = 'LH' AND ( ( CARRID > 'LH' ) OR ( CARRID = 'LH' AND CONNID >= '0400' ) )"},
       "[T:LH T:0400", "T:LH]", true},
      {{"CARRID = 'AA' OR CARRID = 'UA'"}, "[T:AA", "T:UA]", false},
      {{"CARRID = 'AA' OR CARRID = 'UA' AND CONNID > '0400'"}, "[T:AA", "T:UA]", false},
      // Any part of an OR that bounds no key leaves the whole unbounded.
      {{"CARRID > 'LH' OR PASSNAME = 'F'"}, "-", "-", false},
      {{"CARRID > 'LH' OR CONNID = '0400'"}, "-", "-", false},
      {{"NOT CARRID < 'LH'"}, "-", "-", false},
      {{"NOT CARRID < 'LH' AND CARRID <= 'UA'"}, "-", "T:UA]", false},
      {{"CARRID IN ('AA', 'LH')"}, "-", "-", false},
      {{"CARRID LIKE 'L%' AND PRICE > 100"}, "-", "-", false},
      {{"CARRID > 'AA' AND CARRID > 'LH' AND CARRID >= 'LH'"}, "(T:LH", "-", true},
      {{"CARRID < 'UA' OR CARRID <= 'UA'"}, "-", "T:UA]", true},
  };
  for (const Case &c : cases) {
    SimWhere where;
    std::string error;
    std::string what = c.lines.empty() ? "(none)" : c.lines[0];
    ASSERT_TRUE(SimWhereParse(c.lines, fields, &where, &error)) << what << ": " << error;
    EXPECT_EQ(ShowBound(where.key.low, true), c.low) << what;
    EXPECT_EQ(ShowBound(where.key.high, false), c.high) << what;
    EXPECT_EQ(where.key.exact, c.exact) << what;
  }
}


TEST(SimWhere, InvalidConditionsSayWhy) {
  std::string deep;
  for (int i = 0; i < kSimWhereMaxDepth + 1; ++i)
    deep += "NOT ";
  std::string many = "CARRID = 'LH'";
  for (int i = 0; i < kSimWhereMaxPredicates; ++i)
    many += " OR CARRID = 'LH'";
  std::string list = "CARRID IN ('A'";
  for (int i = 0; i < kSimWhereMaxListValues; ++i)
    list += ",'A'";
  std::vector<std::string> values = Lists(kSimWhereMaxValues + 1);
  struct Case {
    std::vector<std::string> lines;
    const char *reason;
  } cases[] = {
      {{"CARRID = LH"}, "a value in quotes expected for CARRID instead of 'LH'"},
      {{"CARRID = CARRID"}, "a value in quotes expected"},
      {{"CARRID = 'LH"}, "a literal does not end on line 1"},
      {{"CARRID = 'L", "H'"}, "a literal does not end on line 1"},
      {{"CARRID = 'LH' AND"}, "a field name expected instead of the end of the condition"},
      {{"NOSUCH = 'x'"}, "unknown field 'NOSUCH'"},
      {{"'x' = CARRID"}, "a field name expected instead of ''x''"},
      {{"CARRID == 'LH'"}, "a value in quotes expected for CARRID instead of '='"},
      {{"CARRID 'LH'"}, "an operator expected after CARRID"},
      {{"CARRID = 'LHXX'"}, "longer than the field (3)"},
      {{"CONNID = '12345'"}, "more than 4 digits"},
      {{"CONNID = '1A'"}, "characters other than digits"},
      {{"FLDATE = '2025011'"}, "exactly 8 digits"},
      {{"PRICE = '1.234'"}, "more decimals than the field (2)"},
      {{"PRICE = '1234567890123.45' OR PRICE = '12345678901234'"}, "does not fit the field's 15 digits"},
      {{"PRICE = 'abc'"}, "is no number"},
      {{"PRICE = '1-2'"}, "is no number"},
      {{"SEATSMAX = '1.5'"}, "is no integer"},
      {{"SEATSMAX = '2147483648'"}, "lies outside"},
      {{"PERIOD = '256'"}, "lies outside 0 to 255"},
      {{"RATIO = 'inf'"}, "is no number"},
      {{"RATIO = '0x10'"}, "is no number"},
      {{"RATIO = '1e999'"}, "is out of range"},
      {{"CODE = 'CAF'"}, "is no hexadecimal value"},
      {{"CODE = 'CAFEBA'"}, "at most 2 bytes"},
      {{"PRICE LIKE '1%'"}, "LIKE applies to character fields"},
      {{"PASSNAME LIKE 'a#' ESCAPE '#'"}, "ends with its escape character"},
      {{"PASSNAME LIKE 'a' ESCAPE '##'"}, "ESCAPE needs one character"},
      {{"( CARRID = 'LH'"}, "')' expected"},
      {{"CARRID = 'LH' )"}, "unexpected ')'"},
      {{"CARRID IN ( )"}, "a value in quotes expected"},
      {{"CARRID IN 'LH'"}, "'(' expected after IN"},
      {{"CARRID IN ('AA' 'LH')"}, "',' or ')' expected"},
      {{"CARRID BETWEEN 'AA' 'LH'"}, "AND expected in BETWEEN"},
      {{"CARRID = 'LH' ; DROP TABLE SBOOK"}, "unexpected character on line 1"},
      {{"CARRID = 'LH'", "-- comment"}, "unexpected character on line 2"},
      {{"CARRID = 'LH'\t"}, "unexpected character"},
      {{"CARRID = 'LH' OR 1=1"}, "a field name expected instead of '1'"},
      {{"\"CARRID\" = 'LH'"}, "unexpected character"},
      {{deep + "CARRID = 'LH'"}, "nests deeper than 32 levels"},
      {{many}, "more than 256 comparisons"},
      {{list + ")"}, "more than 1000 values"},
      {values, "more than 16384 values"},
  };
  for (const Case &c : cases) {
    SimWhere where;
    where.sql = "stale";
    std::string error;
    EXPECT_FALSE(SimWhereParse(c.lines, Fields(), &where, &error)) << c.lines[0];
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.lines[0] << ": " << error;
    EXPECT_EQ(where.sql, "") << c.lines[0];
    EXPECT_TRUE(where.values.empty());
  }
}

class SimWhereRead : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    std::string error;
    ASSERT_TRUE(SimControlNewSystem("46C", &error)) << error;
  }
};

double Number(const std::string &text) { return std::strtod(text.c_str(), nullptr); }

// Each condition selects, in key order, exactly the rows that the same test
// made on every row in C++ selects.
TEST_F(SimWhereRead, ConditionsSelectTheRowsThatMatch) {
  TestConnection c;
  const std::vector<TextRow> all = AllRows(c.handle, "SBOOK");
  ASSERT_GT(all.size(), 100u);
  struct Case {
    std::vector<std::string> lines;
    std::function<bool(const TextRow &)> matches;
  } cases[] = {
      {{"CARRID = 'LH'"}, [](const TextRow &r) { return r.at("CARRID") == "LH"; }},
      {{"carrid = 'LH' and class ne 'Y'"},
       [](const TextRow &r) { return r.at("CARRID") == "LH" && r.at("CLASS") != "Y"; }},
      {{"CONNID = '17'"}, [](const TextRow &r) { return r.at("CONNID") == "0017"; }},
      {{"CONNID BETWEEN 400 AND '2402'"},
       [](const TextRow &r) { return r.at("CONNID") >= "0400" && r.at("CONNID") <= "2402"; }},
      {{"FLDATE >= '20250215' AND", "NOT ( CARRID IN ('AA', 'UA') )"},
       [](const TextRow &r) {
         return r.at("FLDATE") >= "20250215" && r.at("CARRID") != "AA" && r.at("CARRID") != "UA";
       }},
      {{"CLASS = 'C' OR CLASS = 'F' AND CARRID = 'LH'"},
       [](const TextRow &r) {
         return r.at("CLASS") == "C" || (r.at("CLASS") == "F" && r.at("CARRID") == "LH");
       }},
      {{"PASSNAME LIKE 'A%'"}, [](const TextRow &r) { return r.at("PASSNAME")[0] == 'A'; }},
      {{"PASSNAME LIKE '%e_'"},
       [](const TextRow &r) {
         const std::string &n = r.at("PASSNAME");
         return n.size() >= 2 && n[n.size() - 2] == 'e';
       }},
      {{"passname like 'a%'"}, [](const TextRow &r) { return r.at("PASSNAME")[0] == 'a'; }},
      {{"LOCCURAM > '1000.00'"}, [](const TextRow &r) { return Number(r.at("LOCCURAM")) > 1000; }},
      {{"LUGGWEIGHT <= '12.5' AND INVOICE = 'X'"},
       [](const TextRow &r) { return Number(r.at("LUGGWEIGHT")) <= 12.5 && r.at("INVOICE") == "X"; }},
      {{"SMOKER = ''"}, [](const TextRow &) { return true; }},
      // Conditions on the key, read through the stretch of the key they
      // allow: never a row fewer than the test on every row.
      {{"( CARRID > 'LH' ) OR ( CARRID = 'LH' AND CONNID >= '0400' )"},
       [](const TextRow &r) {
         return r.at("CARRID") > "LH" || (r.at("CARRID") == "LH" && r.at("CONNID") >= "0400");
       }},
      {{"( ( CARRID > 'AA' ) OR ( CARRID = 'AA' AND CONNID >= '0064' ) ) AND",
        "( ( CARRID < 'LH' ) OR ( CARRID = 'LH' AND CONNID < '0402' ) )"},
       [](const TextRow &r) {
         const std::string &a = r.at("CARRID"), &n = r.at("CONNID");
         return (a > "AA" || (a == "AA" && n >= "0064")) && (a < "LH" || (a == "LH" && n < "0402"));
       }},
      {{"CARRID = 'LH' AND ( CONNID > '0400' OR", "CONNID = '0400' AND FLDATE >= '20250215' )"},
       [](const TextRow &r) {
         return r.at("CARRID") == "LH" &&
                (r.at("CONNID") > "0400" || (r.at("CONNID") == "0400" && r.at("FLDATE") >= "20250215"));
       }},
      {{"CARRID > 'LH' OR CLASS = 'F'"},
       [](const TextRow &r) { return r.at("CARRID") > "LH" || r.at("CLASS") == "F"; }},
      {{"NOT CARRID < 'LH' AND CARRID <= 'LH' AND", "NOT CONNID BETWEEN '0400' AND '0401'"},
       [](const TextRow &r) {
         return r.at("CARRID") == "LH" && (r.at("CONNID") < "0400" || r.at("CONNID") > "0401");
       }},
      {{"CARRID = 'AA' OR CARRID = 'UA' AND FLDATE < '20250215'"},
       [](const TextRow &r) {
         return r.at("CARRID") == "AA" || (r.at("CARRID") == "UA" && r.at("FLDATE") < "20250215");
       }},
      {{"PASSNAME = 'x'' OR ''1''=''1'"}, [](const TextRow &) { return false; }},
      {{"PASSNAME = ''' OR 1=1 --'"}, [](const TextRow &) { return false; }},
      {{"PASSNAME LIKE '%'' OR ''%'"}, [](const TextRow &) { return false; }},
  };
  for (const Case &k : cases) {
    std::vector<TextRow> expected;
    for (const TextRow &r : all)
      if (k.matches(r))
        expected.push_back(r);
    std::vector<TextRow> got = AllRows(c.handle, "SBOOK", k.lines);
    EXPECT_EQ(got.size(), expected.size()) << k.lines[0];
    EXPECT_TRUE(got == expected) << k.lines[0];
  }
}

// As many values as the parser takes are also what SQLite binds.
TEST_F(SimWhereRead, TheMostValuesAConditionHoldsAreRead) {
  TestConnection c;
  size_t expected = 0;
  for (const TextRow &r : AllRows(c.handle, "SBOOK"))
    expected += r.at("CARRID") == "LH" ? 1 : 0;
  ASSERT_GT(expected, 0u);
  EXPECT_EQ(AllRows(c.handle, "SBOOK", Lists(kSimWhereMaxValues)).size(), expected);
}

// Attempts to reach other tables or change data through the condition, the
// table name or the field list: refused or matching nothing, and afterwards
// every table reads as before and the users still log on.
TEST_F(SimWhereRead, InjectionAttemptsChangeNothing) {
  TestConnection c;
  const std::vector<TextRow> before = AllRows(c.handle, "SBOOK");
  const std::vector<TextRow> flightsBefore = AllRows(c.handle, "SFLIGHT");
  struct Case {
    const char *table;
    std::vector<std::string> fields, options;
    const char *key;
  } cases[] = {
      {"SBOOK", {}, {"CARRID = 'LH'); DELETE FROM SBOOK; --"}, "OPTION_NOT_VALID"},
      {"SBOOK", {}, {"CARRID = 'LH' OR 1=1"}, "OPTION_NOT_VALID"},
      {"SBOOK", {}, {"CARRID = '' OR '' = ''"}, "OPTION_NOT_VALID"},
      {"SBOOK", {}, {"CARRID = 'LH' UNION SELECT passcode FROM sim_user"}, "OPTION_NOT_VALID"},
      {"SBOOK", {}, {"( SELECT passcode FROM sim_user ) = 'x'"}, "OPTION_NOT_VALID"},
      {"SBOOK", {}, {"PASSNAME = 'a' || (SELECT passcode FROM sim_user)"}, "OPTION_NOT_VALID"},
      {"SBOOK", {}, {"CARRID = 'LH' /* */"}, "OPTION_NOT_VALID"},
      {"SBOOK", {}, {"CARRID IN (SELECT bname FROM sim_user)"}, "OPTION_NOT_VALID"},
      {"SBOOK", {}, {"CARRID = char(76,72)"}, "OPTION_NOT_VALID"},
      {"SBOOK", {}, {"sim_user.passcode = 'x'"}, "OPTION_NOT_VALID"},
      {"SBOOK", {}, {"PASSNAME = 'x'';DROP TABLE SBOOK;--'"}, ""},
      {"SBOOK; DROP TABLE SBOOK", {}, {}, "TABLE_NOT_AVAILABLE"},
      {"SBOOK WHERE 1=1", {}, {}, "TABLE_NOT_AVAILABLE"},
      {"\"SBOOK\"", {}, {}, "TABLE_NOT_AVAILABLE"},
      {"SIM_USER", {}, {}, "TABLE_NOT_AVAILABLE"},
      {"SBOOK", {"PASSNAME FROM SBOOK; --"}, {}, "FIELD_NOT_VALID"},
      {"SBOOK", {"(SELECT passcode FROM sim_user)"}, {}, "FIELD_NOT_VALID"},
      {"SBOOK", {"\"PASSNAME\""}, {}, "FIELD_NOT_VALID"},
  };
  for (const Case &k : cases) {
    ReadRequest r;
    r.table = k.table;
    r.fields = k.fields;
    r.options = k.options;
    ReadResult read = ReadTable(c.handle, r);
    std::string what = std::string(k.table) + " " + (k.options.empty() ? "" : k.options[0]);
    if (*k.key == '\0') {
      EXPECT_EQ(read.result, kRfcOk) << what << ": " << read.message;
      EXPECT_TRUE(read.lines.empty()) << what;
    } else {
      EXPECT_EQ(read.key, k.key) << what;
    }
  }
  EXPECT_TRUE(AllRows(c.handle, "SBOOK") == before);
  EXPECT_TRUE(AllRows(c.handle, "SFLIGHT") == flightsBefore);
  for (const char *logon : {kDemoLogon, "USER=RESTRICTED PASSWD=restricted"}) {
    TestConnection again(logon);
    EXPECT_NE(again.handle, 0u) << again.error.message;
  }
}

} // namespace
