// The simulated system's SQLite connection: statements kept for reuse come
// back reset, without their old bindings, never to two users at once, and
// see a changed schema.
#include "sim/engine/db.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr const char *kFrom = "SELECT x FROM t WHERE x >= ? ORDER BY x";

class SimDbTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(db_.Open(":memory:", true, &error)) << error;
    ASSERT_TRUE(db_.Execute("CREATE TABLE t(x); INSERT INTO t VALUES (1), (2), (3), (4), (5)", &error))
        << error;
  }
  // The values of the statement's first column, from the row it stands on.
  static std::vector<int64_t> Rest(SimStatement &s) {
    std::vector<int64_t> values;
    while (s.Row())
      values.push_back(s.Int(0));
    return values;
  }
  SimDb db_;
};

TEST_F(SimDbTest, AKeptStatementServesOneUserAndComesBackReset) {
  {
    SimStatement a(db_, kFrom);
    a.Bind(1, int64_t{2});
    ASSERT_TRUE(a.Row());
    EXPECT_EQ(a.Int(0), 2);
    // The same text while a is in use: a statement of its own.
    SimStatement b(db_, kFrom);
    b.Bind(1, int64_t{4});
    EXPECT_EQ(Rest(b), (std::vector<int64_t>{4, 5}));
    EXPECT_EQ(Rest(a), (std::vector<int64_t>{3, 4, 5}));
    SimStatement left(db_, kFrom);
    left.Bind(1, int64_t{1});
    ASSERT_TRUE(left.Row()); // ended on its first row
  }
  SimStatement unbound(db_, kFrom);
  EXPECT_TRUE(Rest(unbound).empty()) << "x >= NULL: the old binding is gone";
  SimStatement again(db_, kFrom);
  again.Bind(1, int64_t{1});
  EXPECT_EQ(Rest(again), (std::vector<int64_t>{1, 2, 3, 4, 5})) << "from the first row";
}

TEST_F(SimDbTest, MoreTextsThanKeptStatementsEachGiveTheirOwnRows) {
  for (int round = 0; round < 2; ++round)
    for (int n = 0; n < 50; ++n) {
      std::string sql = "SELECT x + " + std::to_string(n) + " FROM t ORDER BY x";
      SimStatement s(db_, sql.c_str());
      ASSERT_TRUE(s.Row()) << sql;
      EXPECT_EQ(s.Int(0), 1 + n) << sql;
    }
}

TEST_F(SimDbTest, AKeptStatementSeesAChangedSchema) {
  {
    SimStatement s(db_, "SELECT * FROM t ORDER BY x");
    ASSERT_TRUE(s.Row());
  }
  std::string error;
  ASSERT_TRUE(db_.Execute("ALTER TABLE t ADD COLUMN y DEFAULT 7", &error)) << error;
  SimStatement s(db_, "SELECT * FROM t ORDER BY x");
  ASSERT_TRUE(s.Row());
  EXPECT_EQ(s.Int(1), 7);
}

} // namespace
