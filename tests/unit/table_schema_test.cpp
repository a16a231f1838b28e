// The CREATE TABLE that --schema writes: a type per dictionary type, the key
// only when every key field is written, names quoted so that none changes
// the statement.
#include "tools/table_schema.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Points into the given vector, so the columns stay valid only while that vector lives unchanged.
std::vector<const FieldType *> all(const std::vector<FieldType> &fields) {
  std::vector<const FieldType *> columns;
  for (const FieldType &field : fields)
    columns.push_back(&field);
  return columns;
}

// MANDT and ID are the only key fields and both are written, so the key is emitted; CODE, type 'X'
// of length 8, becomes VARCHAR(16), and TEXT, type 'g' of length 0, becomes VARCHAR without a
// size.
TEST(TableSchema, TypesFromTheDictionaryAndTheKey) {
  const std::vector<FieldType> fields = {
      {"MANDT", 'C', 3, 3, 0, true},  {"ID", 'N', 6, 6, 0, true},     {"AMOUNT", 'P', 15, 8, 2, false},
      {"COUNTER", 'I', 10, 4, 0, false}, {"SMALL", 's', 5, 2, 0, false}, {"TINY", 'b', 3, 1, 0, false},
      {"RATIO", 'F', 16, 8, 0, false}, {"VALID", 'D', 8, 8, 0, false},  {"AT", 'T', 6, 6, 0, false},
      {"CODE", 'X', 8, 8, 0, false},  {"TEXT", 'g', 0, 8, 0, false},
  };
  EXPECT_EQ(TableSchemaText("ZT", all(fields), fields),
            "CREATE TABLE \"ZT\" (\n"
            "  \"MANDT\" VARCHAR(3),\n  \"ID\" VARCHAR(6),\n  \"AMOUNT\" DECIMAL(15,2),\n  \"COUNTER\" INTEGER,\n"
            "  \"SMALL\" SMALLINT,\n  \"TINY\" SMALLINT,\n  \"RATIO\" DOUBLE,\n  \"VALID\" DATE,\n  \"AT\" TIME,\n"
            "  \"CODE\" VARCHAR(16),\n  \"TEXT\" VARCHAR,\n  PRIMARY KEY (\"MANDT\", \"ID\")\n);\n");
}

TEST(TableSchema, NoKeyWhenAKeyFieldIsLeftOutAndNamesQuoted) {
  const std::vector<FieldType> fields = {{"MANDT", 'C', 3, 3, 0, true}, {"A\"B", 'C', 2, 2, 0, true},
                                         {"X", 'C', 1, 1, 0, false}};
  // Only A"B and X are written, so the key field MANDT is missing and no PRIMARY KEY follows; each
  // double quote inside a name is doubled, as in "A""B".
  EXPECT_EQ(TableSchemaText("/BIC/\"T", {&fields[1], &fields[2]}, fields),
            "CREATE TABLE \"/BIC/\"\"T\" (\n  \"A\"\"B\" VARCHAR(2),\n  \"X\" VARCHAR(1)\n);\n");
}

} // namespace
