// The table extraction's condition (extract/data_table_query.cpp) against the
// simulated system: which conditions fit OPTIONS lines and why one does
// not, how words are packed into lines of at most 72 characters, and that
// the lines select the rows and replace the ones set before.
#include "extract/data_table.h"

#include "core/allocator.h"
#include "core/error.h"
#include "dictionary/conversion.h"
#include "dictionary/table.h"
#include "function/function.h"
#include "tests/support/data_table_rows.h"
#include "tests/support/logged_on_session.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {


using Lines = std::vector<std::string>;

// DataTableCheckCondition's verdict and reason ("" when it passes).
struct Verdict {
  int result;
  std::string reason;
  ErrorCode code;
};

Verdict Check(const char *condition) {
  char reason[kDataTableReasonSize] = "";
  ErrorSet(0);
  int result = DataTableCheckCondition(condition, reason, sizeof reason);
  return {result, reason, ErrorGetLast()};
}

std::string LongWordReason(size_t length, const std::string &start) {
  return "the condition holds a word or quoted literal of " + std::to_string(length) + " characters (\"" + start +
         "...\"); RFC_READ_TABLE takes the condition in lines of at most 72 characters and a word cannot be "
         "split between lines";
}

TEST(DataTableCheckCondition, WordsThatFitALinePass) {
  const std::string word72(72, 'A');
  const std::string literal72 = "'" + std::string(70, ' ') + "'";
  for (const std::string &condition :
       {std::string(), std::string("   \t\n"), std::string("CARRID = 'LH'"), word72, "X = " + literal72,
        word72 + " " + word72 + "\n" + word72, std::string("CARRNAME = 'It''s'")}) {
    SCOPED_TRACE(condition);
    Verdict v = Check(condition.c_str());
    EXPECT_EQ(v.result, 1);
    EXPECT_EQ(v.reason, "");
    EXPECT_EQ(v.code, 0u);
  }
}

// A word (a quoted literal with its blanks, and whatever sticks to it) longer
// than 72 characters is refused, quoting its first 20 characters.
TEST(DataTableCheckCondition, WordLongerThanALineRefused) {
  const std::string word73(73, 'A');
  const struct {
    std::string condition;
    size_t length;
    std::string start;
  } kCases[] = {
      {word73, 73, std::string(20, 'A')},
      {"CARRID = '" + word73 + "'", 75, "'" + std::string(19, 'A')},
      {"CARRNAME = 'It''s " + std::string(70, 'x') + "'", 78, "'It''s xxxxxxxxxxxxx"},
      {"X = `a b" + std::string(80, 'y') + "`", 85, "`a byyyyyyyyyyyyyyyy"},
      {"SHORT AND\t(" + word73 + ")", 75, "(" + std::string(19, 'A')},
      // An open literal runs to the end of the condition, blanks and all.
      {"X = 'open " + std::string(70, 'z'), 76, "'open zzzzzzzzzzzzzz"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.condition);
    Verdict v = Check(c.condition.c_str());
    EXPECT_EQ(v.result, 0);
    EXPECT_EQ(v.reason, LongWordReason(c.length, c.start));
    EXPECT_EQ(v.code, kErrorDataTableArgument);
  }
}

TEST(DataTableCheckCondition, ReasonCutToFitAndOptional) {
  const std::string condition(100, 'W');
  char small[11];
  std::memset(small, 'x', sizeof small);
  EXPECT_EQ(DataTableCheckCondition(condition.c_str(), small, sizeof small), 0);
  EXPECT_STREQ(small, "the condit");
  char untouched[4] = "abc";
  EXPECT_EQ(DataTableCheckCondition(condition.c_str(), untouched, 0), 0);
  EXPECT_STREQ(untouched, "abc");
  ErrorSet(0);
  EXPECT_EQ(DataTableCheckCondition(condition.c_str(), nullptr, 100), 0);
  EXPECT_EQ(ErrorGetLast(), kErrorDataTableArgument);
  // The longest reason (a length of 20 digits cannot occur) fits the room.
  EXPECT_LT(LongWordReason(18446744073709551615u, std::string(20, 'W')).size(), kDataTableReasonSize);
  Verdict none = Check(nullptr);
  EXPECT_EQ(none.result, 0);
  EXPECT_EQ(none.reason, "no condition");
  EXPECT_EQ(none.code, kErrorDataTableArgument);
}

class DataTableQueryTest : public LoggedOnTest {
protected:
  DataTable *Open(const char *name, std::vector<const char *> fields = {}, uint32_t budget = 0) {
    bool all = fields.empty();
    fields.push_back(nullptr);
    return DataTableCreate(session_, name, all ? nullptr : fields.data(), budget);
  }
  static std::string FieldText(DataTable *table, const std::string &row, const char *field) {
    const Element *e = StructureFindElement(table->rowStructure, field);
    if (!e)
      return "<no field>";
    return Text(ConversionToText(row.data() + e->offset, e->type, e->length, e->decimals));
  }
};

// Words go into a line while it stays within 72 characters, one blank
// between two; a word that does not fit starts the next line whole.
TEST_F(DataTableQueryTest, WordsPackedIntoLines) {
  const std::string a36(36, 'A'), b35(35, 'B'), b36(36, 'B'), w72(72, 'W');
  const struct {
    std::string condition;
    Lines lines;
  } kCases[] = {
      {"", {}},
      {" \t\r\n ", {}},
      {"CARRID = 'LH'", {"CARRID = 'LH'"}},
      {"  CARRID\t=\n\n'LH'  ", {"CARRID = 'LH'"}},
      {"CITYFROM = 'NEW  YORK'", {"CITYFROM = 'NEW  YORK'"}},
      {a36 + " " + b35, {a36 + " " + b35}},
      {a36 + " " + b36, {a36, b36}},
      {w72 + " X", {w72, "X"}},
      {"X " + w72 + " Y", {"X", w72, "Y"}},
      {"CARRID <> 'ZZ' AND CARRID <> 'ZY' AND CONNID <> '99' AND ( CITYFROM = 'NEW YORK' OR CITYTO = "
       "'SAN FRANCISCO' ) AND FLTIME > 100",
       {"CARRID <> 'ZZ' AND CARRID <> 'ZY' AND CONNID <> '99' AND ( CITYFROM =",
        "'NEW YORK' OR CITYTO = 'SAN FRANCISCO' ) AND FLTIME > 100"}},
      {"CARRNAME = 'It''s one' AND X = `a b`", {"CARRNAME = 'It''s one' AND X = `a b`"}},
  };
  Reader spfli(Open("SPFLI"));
  ASSERT_NE(spfli.table, nullptr) << session_->message;
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.condition);
    EXPECT_EQ(DataTableSetCondition(spfli.table, c.condition.c_str()), 1);
    EXPECT_EQ(ConditionLines(spfli.table), c.lines);
  }
}

// The lines select the rows: 'NEW YORK', which would straddle the 72nd
// character, arrives whole on the second line.
TEST_F(DataTableQueryTest, ConditionSelectsTheRows) {
  Reader spfli(Open("SPFLI", {"CARRID", "CONNID", "CITYFROM", "CITYTO"}));
  ASSERT_NE(spfli.table, nullptr) << session_->message;
  ASSERT_EQ(DataTableSetCondition(spfli.table, "CARRID <> 'ZZ' AND CARRID <> 'ZY' AND CONNID <> '99' AND ( "
                                               "CITYFROM = 'NEW YORK' OR CITYTO = 'SAN FRANCISCO' ) AND FLTIME > 100"),
            1);
  ASSERT_EQ(ConditionLines(spfli.table).size(), 2u);
  std::vector<std::string> rows = ReadAllRows(spfli.table);
  ASSERT_EQ(rows.size(), 4u);
  for (const std::string &row : rows) {
    std::string from = FieldText(spfli.table, row, "CITYFROM"), to = FieldText(spfli.table, row, "CITYTO");
    EXPECT_TRUE(from == "NEW YORK" || to == "SAN FRANCISCO") << from << " " << to;
  }
}

// A new condition replaces the lines of the one before and drops the block
// held, so the next row is fetched under it; one without words reads every
// row again.
TEST_F(DataTableQueryTest, NewConditionReplacesTheOldOne) {
  Reader spfli(Open("SPFLI", {"CARRID", "CONNID"}));
  ASSERT_NE(spfli.table, nullptr) << session_->message;
  const size_t every = ReadAllRows(spfli.table).size();
  const std::string longOne = std::string(70, 'X') + " OR " + std::string(70, 'Y') + " OR CARRID = 'LH'";
  ASSERT_EQ(DataTableSetCondition(spfli.table, longOne.c_str()), 1);
  EXPECT_EQ(ConditionLines(spfli.table),
            (Lines{std::string(70, 'X'), "OR", std::string(70, 'Y'), "OR CARRID = 'LH'"}));

  ASSERT_EQ(DataTableSetCondition(spfli.table, "CARRID = 'LH'"), 1);
  EXPECT_EQ(ConditionLines(spfli.table), Lines{"CARRID = 'LH'"});
  std::vector<std::string> lh = ReadAllRows(spfli.table);
  ASSERT_FALSE(lh.empty());
  ASSERT_LT(lh.size(), every);
  ASSERT_NE(DataTableGetRow(spfli.table, 1), nullptr);
  EXPECT_NE(spfli.table->blockRows, 0u);

  ASSERT_EQ(DataTableSetCondition(spfli.table, "CARRID = 'AA'"), 1);
  EXPECT_EQ(spfli.table->blockRows, 0u) << "the block read under the old condition is dropped";
  long before = TestSystemCallCount("RFC_READ_TABLE");
  char *first = DataTableGetRow(spfli.table, 1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(TestSystemCallCount("RFC_READ_TABLE"), before + 1);
  EXPECT_EQ(FieldText(spfli.table, std::string(first, DataTableRowWidth(spfli.table)), "CARRID"), "AA");

  ASSERT_EQ(DataTableSetCondition(spfli.table, "  "), 1);
  EXPECT_EQ(ConditionLines(spfli.table), Lines{});
  EXPECT_EQ(ReadAllRows(spfli.table).size(), every);
}

// Refusals change nothing: neither the lines nor the block held.
TEST_F(DataTableQueryTest, RefusedConditionChangesNothing) {
  Reader scarr(Open("SCARR"));
  ASSERT_NE(scarr.table, nullptr) << session_->message;
  ASSERT_EQ(DataTableSetCondition(scarr.table, "CARRID = 'LH'"), 1);
  ASSERT_NE(DataTableGetRow(scarr.table, 1), nullptr);
  const uint32_t held = scarr.table->blockRows;
  ASSERT_NE(held, 0u);
  const std::string tooLong = "CARRID = '" + std::string(80, 'L') + "'";
  for (const char *condition : {tooLong.c_str(), static_cast<const char *>(nullptr)}) {
    ErrorSet(0);
    EXPECT_EQ(DataTableSetCondition(scarr.table, condition), 0);
    EXPECT_EQ(ErrorGetLast(), kErrorDataTableArgument);
    EXPECT_EQ(ConditionLines(scarr.table), Lines{"CARRID = 'LH'"});
    EXPECT_EQ(scarr.table->blockRows, held);
  }
  ErrorSet(0);
  EXPECT_EQ(DataTableSetCondition(nullptr, "CARRID = 'LH'"), 0);
  EXPECT_EQ(ErrorGetLast(), kErrorDataTableArgument);
}

// Without an OPTIONS table only a condition without words can be set.
TEST_F(DataTableQueryTest, NoOptionsTable) {
  Reader scarr(Open("SCARR"));
  ASSERT_NE(scarr.table, nullptr) << session_->message;
  Table *options = FunctionFindTable(scarr.table->function, "OPTIONS");
  ASSERT_NE(options, nullptr);
  options->name[0] = 'X'; // hidden from FunctionFindTable
  ErrorSet(0);
  EXPECT_EQ(DataTableSetCondition(scarr.table, "CARRID = 'LH'"), 0);
  EXPECT_EQ(ErrorGetLast(), kErrorDataTableNotFound);
  EXPECT_EQ(DataTableSetCondition(scarr.table, " "), 1);
  options->name[0] = 'O';
}

} // namespace
