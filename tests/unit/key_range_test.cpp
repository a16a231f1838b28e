// Key ranges of the table extraction (extract/key_range.h): the conditions
// they make, that a value holding quotes stays one literal, which keys a
// condition can name, and that the ranges KeyRangeSplit draws on a table of
// the simulated system hold every row once, in order, as evenly as rows
// divide.
#include "extract/key_range.h"

#include "core/error.h"
#include "tests/support/data_table_rows.h"
#include "tests/support/logged_on_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::vector<KeyField> kOne = {{"CARRID", 'C'}};
const std::vector<KeyField> kTwo = {{"CARRID", 'C'}, {"CONNID", 'N'}};

TEST(KeyRangeCondition, ComparesTheKeyFieldByField) {
  const KeyValue a = {"AA"}, lh = {"LH", "0400"}, ua = {"UA", "0017"};
  const struct {
    const char *title;
    std::string condition;
    std::string expected;
  } kCases[] = {
      {"no bound", KeyRangeCondition(kTwo, nullptr, true, nullptr), ""},
      {"one field, from", KeyRangeCondition(kOne, &a, true, nullptr), "( CARRID >= 'AA' )"},
      {"one field, after", KeyRangeCondition(kOne, &a, false, nullptr), "( CARRID > 'AA' )"},
      {"two fields, from",
       KeyRangeCondition(kTwo, &lh, true, nullptr),
       "( CARRID > 'LH' ) OR ( CARRID = 'LH' AND CONNID >= '0400' )"},
      {"two fields, before",
       KeyRangeCondition(kTwo, nullptr, true, &ua),
       "( CARRID < 'UA' ) OR ( CARRID = 'UA' AND CONNID < '0017' )"},
      {"two fields, from and before",
       KeyRangeCondition(kTwo, &lh, true, &ua),
       "( ( CARRID > 'LH' ) OR ( CARRID = 'LH' AND CONNID >= '0400' ) ) AND ( ( CARRID < 'UA' ) OR "
       "( CARRID = 'UA' AND CONNID < '0017' ) )"},
      {"a range without bounds", KeyRangeConditionOf(kOne, KeyRange()), ""},
      {"quotes doubled", KeyRangeCondition(kOne, &(const KeyValue &)KeyValue{"O'N ' OR '1"}, true, nullptr),
       "( CARRID >= 'O''N '' OR ''1' )"},
      {"and with nothing", KeyRangeAnd("A = 1", ""), "A = 1"},
      {"nothing and", KeyRangeAnd("", "B = 2"), "B = 2"},
  };
  for (const auto &c : kCases)
    EXPECT_EQ(c.condition, c.expected) << c.title;
}

TEST(KeyRangeNameable, OnlyKeysALiteralNamesExactly) {
  const std::vector<KeyField> number = {{"ID", 'P'}}, real = {{"ID", 'F'}};
  EXPECT_TRUE(KeyRangeNameable(kOne, {"LH"}));
  EXPECT_TRUE(KeyRangeNameable(kOne, {std::string(70, 'X')}));
  EXPECT_FALSE(KeyRangeNameable(kOne, {std::string(71, 'X')})) << "its literal passes a line of 72";
  EXPECT_TRUE(KeyRangeNameable(kOne, {std::string(35, '\'')}));
  EXPECT_FALSE(KeyRangeNameable(kOne, {std::string(36, '\'')})) << "each quote doubled";
  EXPECT_FALSE(KeyRangeNameable(kTwo, {"LH"})) << "a value for each field";
  EXPECT_TRUE(KeyRangeNameable(number, {"12.50-"}));
  EXPECT_FALSE(KeyRangeNameable(number, {"*2345"})) << "R/3 could not write it";
  EXPECT_FALSE(KeyRangeNameable(real, {"1.5E+00"})) << "written rounded";
}

class KeyRangeTest : public LoggedOnTest {
protected:
  DataTable *Open(const char *table, std::vector<const char *> fields) {
    fields.push_back(nullptr);
    return DataTableCreate(session_, table, fields.data(), 0);
  }
  std::vector<std::string> Rows(const char *table, const std::string &condition,
                                std::vector<const char *> fields = {"CARRID", "CONNID"}) {
    Reader reader(Open(table, fields));
    EXPECT_NE(reader.table, nullptr) << session_->message;
    if (!reader.table)
      return {};
    EXPECT_EQ(DataTableSetCondition(reader.table, condition.c_str()), 1) << condition;
    return ReadAllRows(reader.table);
  }
};

// A value holding quotes is compared as one literal: a condition that its
// quotes broke open would select other rows (or every row). CITYFROM, 20
// characters wide, stands for a key field that holds such a value.
TEST_F(KeyRangeTest, AValueHoldingQuotesStaysOneLiteral) {
  const std::vector<KeyField> city = {{"CITYFROM", 'C'}};
  std::vector<std::string> every = Rows("SPFLI", "", {"CITYFROM"});
  ASSERT_GT(every.size(), 2u);
  for (const std::string &value : {std::string("NEW' OR CARRID <> '"), std::string("NEW YORK'"), std::string("FRANKFURT''")}) {
    SCOPED_TRACE(value);
    KeyValue from = {value};
    size_t expected = 0;
    for (const std::string &row : every)
      expected += row.substr(0, row.find_last_not_of(' ') + 1) >= value;
    ASSERT_GT(expected, 0u);
    ASSERT_LT(expected, every.size());
    EXPECT_EQ(Rows("SPFLI", KeyRangeCondition(city, &from, true, nullptr), {"CITYFROM"}).size(), expected);
  }
}

// The ranges of SPFLI, whole and with its first key field held to one
// value, for several counts: every row once, in order; each range holds
// rows / parts rows, give or take one; more ranges than rows leave some
// empty.
TEST_F(KeyRangeTest, RangesHoldEveryRowOnceAndEvenly) {
  for (const std::string where : {"", "CARRID = 'LH'"}) {
    std::vector<std::string> every = Rows("SPFLI", where);
    ASSERT_GT(every.size(), 1u);
    for (uint32_t parts : {1u, 2u, 3u, 7u, 40u}) {
      SCOPED_TRACE(where + " in " + std::to_string(parts));
      std::vector<KeyRange> ranges;
      ErrorSet(0);
      ASSERT_TRUE(KeyRangeSplit(session_, "SPFLI", kTwo, where, parts, &ranges)) << session_->message;
      ASSERT_EQ(ranges.size(), parts);
      std::vector<std::string> joined;
      for (const KeyRange &range : ranges) {
        std::vector<std::string> rows = Rows("SPFLI", KeyRangeAnd(where, KeyRangeConditionOf(kTwo, range)));
        EXPECT_EQ(range.empty, rows.empty());
        EXPECT_LE(rows.size(), every.size() / parts + 1);
        EXPECT_GE(rows.size() + 1, every.size() / parts);
        joined.insert(joined.end(), rows.begin(), rows.end());
      }
      EXPECT_EQ(joined, every);
    }
  }
}

} // namespace
