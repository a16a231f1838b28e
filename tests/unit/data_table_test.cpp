// DataTable against the simulated system: a narrow table read whole, the
// wide demo table assembled from its field groups, the split threshold at
// 512 bytes, block boundaries with the calls of RFC_READ_TABLE counted,
// field lists, conditions, and every refusal with its code.
#include "extract/data_table.h"

#include "core/allocator.h"
#include "core/error.h"
#include "dictionary/conversion.h"
#include "dictionary/table.h"
#include "function/function.h"
#include "tests/support/data_table_rows.h"
#include "tests/support/logged_on_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

long ReadTableCalls() { return TestSystemCallCount("RFC_READ_TABLE"); }

// The names of rowStructure's elements, in order.
std::vector<std::string> FieldNames(DataTable *table) {
  std::vector<std::string> names;
  LinkedListRewind(table->rowStructure->elements);
  while (auto *e = static_cast<Element *>(LinkedListNext(table->rowStructure->elements)))
    names.push_back(e->name);
  return names;
}

std::vector<uint32_t> GroupLengths(DataTable *table) {
  std::vector<uint32_t> lengths;
  if (!table->groups)
    return lengths;
  LinkedListRewind(table->groups);
  while (auto *g = static_cast<Structure *>(LinkedListNext(table->groups)))
    lengths.push_back(g->length);
  return lengths;
}

std::string FieldText(DataTable *table, const std::string &row, const char *field) {
  const Element *e = StructureFindElement(table->rowStructure, field);
  if (!e)
    return "<no field>";
  char *text = ConversionToText(row.data() + e->offset, e->type, e->length, e->decimals);
  std::string copy = text ? text : "<null>";
  AllocatorFree(text);
  return copy;
}

class DataTableTest : public LoggedOnTest {
protected:
  DataTable *Open(const char *name, std::vector<const char *> fields = {}, uint32_t budget = 0) {
    bool all = fields.empty();
    fields.push_back(nullptr);
    return DataTableCreate(session_, name, all ? nullptr : fields.data(), budget);
  }
  // Each field of table read alone: the bytes of every row, field by field.
  void ExpectFieldsSideBySide(DataTable *table, const std::vector<std::string> &rows) {
    LinkedListRewind(table->rowStructure->elements);
    std::vector<Element *> elements;
    while (auto *e = static_cast<Element *>(LinkedListNext(table->rowStructure->elements)))
      elements.push_back(e);
    uint32_t offset = 0;
    for (Element *e : elements) {
      EXPECT_EQ(e->offset, offset) << e->name;
      offset += e->length;
      Reader single(Open(table->tableName, {e->name}));
      ASSERT_NE(single.table, nullptr) << e->name << " " << session_->message;
      std::vector<std::string> alone = ReadAllRows(single.table);
      ASSERT_EQ(alone.size(), rows.size()) << e->name;
      for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].substr(e->offset, e->length), alone[i]) << e->name << " row " << i + 1;
    }
    EXPECT_EQ(offset, DataTableRowWidth(table));
  }
};

TEST_F(DataTableTest, NarrowTableReadWholeInOneBlock) {
  Reader scarr(Open("scarr"));
  ASSERT_NE(scarr.table, nullptr) << session_->message;
  EXPECT_STREQ(scarr.table->tableName, "SCARR");
  EXPECT_EQ(scarr.table->groups, nullptr);
  EXPECT_EQ(LinkedListCount(scarr.table->chunks), 1);
  EXPECT_EQ(FieldNames(scarr.table), (std::vector<std::string>{"MANDT", "CARRID", "CARRNAME", "CURRCODE", "URL"}));
  EXPECT_EQ(DataTableRowWidth(scarr.table), 3u + 3 + 20 + 5 + 255);
  EXPECT_EQ(scarr.table->rowsPerFetch, 100000u / 286);
  const Element *url = StructureFindElement(scarr.table->rowStructure, "URL");
  ASSERT_NE(url, nullptr);
  EXPECT_STREQ(url->text, "Airline URL");
  EXPECT_EQ(ReadTableCalls(), 1); // the field descriptions only

  std::vector<std::string> rows = ReadAllRows(scarr.table);
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(FieldText(scarr.table, rows[0], "CARRID"), "AA");
  EXPECT_EQ(FieldText(scarr.table, rows[3], "CARRNAME"), "Lufthansa");
  EXPECT_EQ(FieldText(scarr.table, rows[5], "URL"), "http://www.ual.com");
  EXPECT_EQ(FieldText(scarr.table, rows[5], "MANDT"), "800");
  // One block held every row; the end lay inside it.
  EXPECT_EQ(ReadTableCalls(), 2);
  ExpectFieldsSideBySide(scarr.table, rows);
}

TEST_F(DataTableTest, WideRowsAssembledFromFieldGroups) {
  Reader wide(Open("ZWIDEDEMO"));
  ASSERT_NE(wide.table, nullptr) << session_->message;
  EXPECT_EQ(DataTableRowWidth(wide.table), 645u);
  EXPECT_EQ(GroupLengths(wide.table), (std::vector<uint32_t>{501, 144}));
  EXPECT_EQ(LinkedListCount(wide.table->chunks), 2);
  LinkedListRewind(wide.table->groups);
  while (auto *group = static_cast<Structure *>(LinkedListNext(wide.table->groups)))
    EXPECT_STREQ(group->name, "__READ_TABLE__");
  long before = ReadTableCalls();
  std::vector<std::string> rows = ReadAllRows(wide.table);
  EXPECT_EQ(ReadTableCalls() - before, 2); // one block, one call per group
  ASSERT_EQ(rows.size(), 12u);
  EXPECT_EQ(FieldText(wide.table, rows[0], "TITLE"), "Wide row 1");
  EXPECT_EQ(FieldText(wide.table, rows[11], "NOTE3"), "Third note, beyond byte 512, of row 12");
  // R/3's texts: a number right-aligned with its minus behind it, raw
  // bytes as many hexadecimal digits as the column (RAW 8: 8) holds.
  EXPECT_EQ(FieldText(wide.table, rows[2], "COUNTER"), "   300000-");
  EXPECT_EQ(FieldText(wide.table, rows[4], "CODE"), "CAFE0005");
  // Every field is character data holding that text, whatever its TYPE: a
  // packed field read by its TYPE letter would turn the digits into
  // nonsense.
  LinkedListRewind(wide.table->rowStructure->elements);
  while (auto *e = static_cast<Element *>(LinkedListNext(wide.table->rowStructure->elements)))
    EXPECT_EQ(e->type, static_cast<uint32_t>(kRfcTypeChar)) << e->name;
  EXPECT_EQ(FieldText(wide.table, rows[0], "AMOUNT"), "       1000.07");
  ExpectFieldsSideBySide(wide.table, rows);
}

// Rows of 511 bytes travel in one piece; from 512 bytes on they are split
// into groups of at most 512 bytes, and the rows stay the fields side by side.
TEST_F(DataTableTest, SplitFromWidth512On) {
  const struct {
    std::vector<const char *> fields;
    std::vector<uint32_t> groups; // empty: not split
  } kCases[] = {
      {{"NOTE1", "NOTE2", "NOTE3", "MANDT", "CODE"}, {}},             // 511
      {{"NOTE1", "NOTE2", "NOTE3", "NUMBER"}, {512}},                 // 512
      {{"NOTE1", "NOTE2", "NOTE3", "NUMBER", "TINY"}, {512, 3}},      // 515
      {{"TINY", "NOTE1", "NOTE2", "NOTE3", "NUMBER"}, {503, 12}},     // 515
  };
  for (const auto &c : kCases) {
    Reader wide(Open("ZWIDEDEMO", c.fields));
    ASSERT_NE(wide.table, nullptr) << session_->message;
    EXPECT_EQ(GroupLengths(wide.table), c.groups) << c.fields.size() << " fields from " << c.fields[0];
    EXPECT_EQ(LinkedListCount(wide.table->chunks), c.groups.empty() ? 1 : static_cast<int32_t>(c.groups.size()));
    std::vector<std::string> rows = ReadAllRows(wide.table);
    ASSERT_EQ(rows.size(), 12u);
    ExpectFieldsSideBySide(wide.table, rows);
  }
}

// With room for 4 rows per fetch: rows 1 to 4 cost one call per group, row
// 5 fetches the next block, row 4 the first one again; a row past the end
// gives null without a code, fetching only when it lies outside the held
// block, and then the next request fetches again. Wide rows cost one call
// per field group and block.
TEST_F(DataTableTest, BlockBoundaries) {
  for (const char *name : {"SFLIGHT", "ZWIDEDEMO"}) {
    SCOPED_TRACE(name);
    std::vector<std::string> reference;
    uint32_t width = 0;
    {
      Reader whole(Open(name));
      ASSERT_NE(whole.table, nullptr) << session_->message;
      reference = ReadAllRows(whole.table);
      width = DataTableRowWidth(whole.table);
    }
    const uint32_t rowCount = static_cast<uint32_t>(reference.size());
    ASSERT_GT(rowCount, 9u);
    Reader table(Open(name, {}, 4 * width + 3));
    ASSERT_NE(table.table, nullptr);
    EXPECT_EQ(table.table->rowsPerFetch, 4u);
    const long groups = LinkedListCount(table.table->chunks);
    const struct {
      uint32_t row;
      long fetches;     // blocks fetched for it
      bool found;
      uint32_t blockStart; // held afterwards
      uint32_t blockRows;
    } kSteps[] = {
        {1, 1, true, 0, 4},          {2, 0, true, 0, 4},         {4, 0, true, 0, 4},
        {5, 1, true, 4, 4},          {4, 1, true, 0, 4},         {8, 1, true, 4, 4},
        {rowCount, 1, true, (rowCount - 1) / 4 * 4, 4},
        {rowCount + 100, 1, false, 0, 0},                         // outside: fetched, nothing held
        {rowCount + 100, 1, false, 0, 0},                         // and fetched again
        {rowCount, 1, true, (rowCount - 1) / 4 * 4, 4},
    };
    for (const auto &step : kSteps) {
      long before = ReadTableCalls();
      ErrorSet(0);
      char *row = DataTableGetRow(table.table, step.row);
      // A fetch asks each group in turn; the first group's short answer
      // already tells the end.
      EXPECT_EQ(ReadTableCalls() - before, step.fetches * (step.found ? groups : 1)) << "row " << step.row;
      EXPECT_EQ(ErrorGetLast(), 0u) << "row " << step.row;
      ASSERT_EQ(row != nullptr, step.found) << "row " << step.row;
      if (row) {
        EXPECT_EQ(std::string(row, width), reference[step.row - 1]) << "row " << step.row;
      }
      EXPECT_EQ(table.table->blockStart, step.blockStart) << "row " << step.row;
      EXPECT_EQ(table.table->blockRows, step.blockRows) << "row " << step.row;
    }
    // A row past the end but inside the held (last, short) block: no call.
    uint32_t lastBlockEnd = (rowCount - 1) / 4 * 4 + 4;
    if (lastBlockEnd > rowCount) {
      long before = ReadTableCalls();
      ErrorSet(0);
      EXPECT_EQ(DataTableGetRow(table.table, lastBlockEnd), nullptr);
      EXPECT_EQ(ErrorGetLast(), 0u);
      EXPECT_EQ(ReadTableCalls(), before);
    }
  }
}

// Row 0 does not exist: refused as an argument, without a call, and the
// held block stays.
TEST_F(DataTableTest, RowZeroRefused) {
  Reader scarr(Open("SCARR"));
  ASSERT_NE(scarr.table, nullptr);
  ASSERT_NE(DataTableGetRow(scarr.table, 1), nullptr);
  long before = ReadTableCalls();
  ErrorSet(0);
  EXPECT_EQ(DataTableGetRow(scarr.table, 0), nullptr);
  EXPECT_EQ(ErrorGetLast(), kErrorDataTableArgument);
  EXPECT_EQ(ReadTableCalls(), before);
  EXPECT_NE(DataTableGetRow(scarr.table, 2), nullptr);
  EXPECT_EQ(ReadTableCalls(), before);
}

TEST_F(DataTableTest, BudgetSetsRowsPerFetch) {
  const struct {
    uint32_t budget;
    uint32_t rowsPerFetch; // SCARR rows are 286 bytes
  } kCases[] = {{0, 349}, {286, 1}, {285, 1}, {1, 1}, {572, 2}, {4000000000u, 13986013}};
  for (const auto &c : kCases) {
    Reader scarr(Open("SCARR", {}, c.budget));
    ASSERT_NE(scarr.table, nullptr);
    EXPECT_EQ(scarr.table->budget, c.budget ? c.budget : 100000u);
    EXPECT_EQ(scarr.table->rowsPerFetch, c.rowsPerFetch) << c.budget;
  }
}

// Given names are read in the order R/3 describes them; an empty list is
// every field; a name given twice is read once.
TEST_F(DataTableTest, FieldLists) {
  std::vector<std::string> whole;
  {
    Reader all(Open("SCARR"));
    ASSERT_NE(all.table, nullptr);
    whole = ReadAllRows(all.table);
  }
  const struct {
    std::vector<const char *> fields;
    std::vector<std::string> names;
  } kCases[] = {
      {{"CARRNAME", "CARRID"}, {"CARRNAME", "CARRID"}},
      {{"URL"}, {"URL"}},
      {{"CARRID", "CARRNAME", "CARRID"}, {"CARRID", "CARRNAME"}},
  };
  for (const auto &c : kCases) {
    Reader some(Open("SCARR", c.fields));
    ASSERT_NE(some.table, nullptr) << session_->message;
    EXPECT_EQ(FieldNames(some.table), c.names);
    std::vector<std::string> rows = ReadAllRows(some.table);
    ASSERT_EQ(rows.size(), whole.size());
    EXPECT_EQ(FieldText(some.table, rows[3], c.names[0].c_str()),
              c.names[0] == "CARRNAME" ? "Lufthansa" : c.names[0] == "URL" ? "http://www.lufthansa.com" : "LH");
  }
  const char *none[] = {nullptr};
  Reader empty(DataTableCreate(session_, "SCARR", none, 0));
  ASSERT_NE(empty.table, nullptr);
  EXPECT_EQ(FieldNames(empty.table).size(), 5u);
}

// The condition goes in the OPTIONS table of the function before the first
// fetch; one that R/3 refuses fails the fetch with kErrorDataTableRemote.
TEST_F(DataTableTest, Conditions) {
  Reader lh(Open("SPFLI", {"CARRID", "CONNID", "CITYTO"}));
  ASSERT_NE(lh.table, nullptr);
  Table *options = FunctionFindTable(lh.table->function, "OPTIONS");
  ASSERT_NE(options, nullptr);
  ASSERT_EQ(TableSetFieldText(options, "CARRID = 'LH' AND", 1, "TEXT"), 1);
  ASSERT_EQ(TableSetFieldText(options, "CITYTO <> 'BERLIN'", 2, "TEXT"), 1);
  std::vector<std::string> rows = ReadAllRows(lh.table);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(FieldText(lh.table, rows[0], "CONNID"), "0400");
  EXPECT_EQ(FieldText(lh.table, rows[1], "CITYTO"), "FRANKFURT");

  Reader bad(Open("SPFLI"));
  ASSERT_NE(bad.table, nullptr);
  options = FunctionFindTable(bad.table->function, "OPTIONS");
  ASSERT_EQ(TableSetFieldText(options, "CARRID = ", 1, "TEXT"), 1);
  ErrorSet(0);
  EXPECT_EQ(DataTableGetRow(bad.table, 1), nullptr);
  EXPECT_EQ(ErrorGetLast(), kErrorDataTableRemote);
  EXPECT_EQ(std::string(session_->message).rfind("OPTION_NOT_VALID\n", 0), 0u) << session_->message;
  EXPECT_EQ(bad.table->blockRows, 0u);
}

TEST_F(DataTableTest, CreationRefused) {
  const std::string longName(31, 'Z');
  const struct {
    const char *table;
    std::vector<const char *> fields;
    ErrorCode code;
    const char *messageStart; // null: no call of RFC_READ_TABLE at all
  } kCases[] = {
      {"ZNOSUCHTABLE", {}, kErrorDataTableRemote, "TABLE_NOT_AVAILABLE\n"},
      {"SCARR", {"CARRID", "NOSUCHFIELD"}, kErrorDataTableRemote, "FIELD_NOT_VALID\n"},
      {longName.c_str(), {}, kErrorDataTableArgument, nullptr},
      {"SCARR", {longName.c_str()}, kErrorDataTableArgument, nullptr},
      // No line holds LONGTEXT (600 bytes): refused before any row is asked for.
      {"ZLONGDEMO", {}, kErrorDataTableArgument, "DATA_BUFFER_EXCEEDED\nField LONGTEXT is 600 bytes wide"},
  };
  for (const auto &c : kCases) {
    long before = ReadTableCalls();
    SessionCopyMessage(session_->message, "");
    ErrorSet(0);
    EXPECT_EQ(Open(c.table, c.fields), nullptr) << c.table;
    EXPECT_EQ(ErrorGetLast(), c.code) << c.table;
    if (c.messageStart)
      EXPECT_EQ(std::string(session_->message).rfind(c.messageStart, 0), 0u) << session_->message;
    else
      EXPECT_EQ(ReadTableCalls(), before) << c.table;
  }
  // Its shorter fields can be read.
  Reader shortOnes(Open("ZLONGDEMO", {"ID", "SHORTTEXT"}));
  ASSERT_NE(shortOnes.table, nullptr);
  std::vector<std::string> rows = ReadAllRows(shortOnes.table);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(FieldText(shortOnes.table, rows[2], "SHORTTEXT"), "Short 3");
}

TEST_F(DataTableTest, MissingArgumentsAndConnection) {
  ErrorSet(0);
  EXPECT_EQ(DataTableCreate(nullptr, "SCARR", nullptr, 0), nullptr);
  EXPECT_EQ(ErrorGetLast(), kErrorDataTableArgument);
  ErrorSet(0);
  EXPECT_EQ(DataTableCreate(session_, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(ErrorGetLast(), kErrorDataTableArgument);
  ErrorSet(0);
  EXPECT_EQ(DataTableGetRow(nullptr, 1), nullptr);
  EXPECT_EQ(ErrorGetLast(), kErrorDataTableArgument);
  ErrorSet(0);
  EXPECT_EQ(DataTableRowWidth(nullptr), 0u);
  EXPECT_EQ(ErrorGetLast(), kErrorDataTableArgument);
  ErrorSet(0);
  EXPECT_EQ(DataTableBuildChunk(nullptr, nullptr), nullptr);
  EXPECT_EQ(ErrorGetLast(), kErrorDataTableArgument);
  ErrorSet(0);
  DataTableDestroy(nullptr);
  DataChunksDestroy(nullptr);
  EXPECT_EQ(ErrorGetLast(), 0u);
  DataChunks *chunks = DataChunksCreate();
  ASSERT_NE(chunks, nullptr);
  EXPECT_EQ(chunks->fieldsTable, nullptr);
  EXPECT_EQ(chunks->linesTable, nullptr);
  DataChunksDestroy(chunks);

  // A record that describes no field (width 0, no rows per fetch) is
  // refused rather than divided by.
  DataTable empty{};
  ErrorSet(0);
  EXPECT_EQ(DataTableGetRow(&empty, 1), nullptr);
  EXPECT_EQ(ErrorGetLast(), kErrorDataTableArgument);
  EXPECT_EQ(DataTableRowWidth(&empty), 0u);

  ASSERT_EQ(SessionClose(session_), 1);
  ErrorSet(0);
  EXPECT_EQ(DataTableCreate(session_, "SCARR", nullptr, 0), nullptr);
  EXPECT_EQ(ErrorGetLast(), kErrorDataTableNotConnected);
}

// A user without the display right for bookings gets R/3's refusal.
TEST_F(DataTableTest, NotAuthorised) {
  ASSERT_EQ(SimLogon(session_, "CLIENT=800 USER=RESTRICTED PASSWD=restricted"), "");
  ErrorSet(0);
  EXPECT_EQ(DataTableCreate(session_, "SBOOK", nullptr, 0), nullptr);
  EXPECT_EQ(ErrorGetLast(), kErrorDataTableRemote);
  EXPECT_EQ(std::string(session_->message).rfind("NOT_AUTHORIZED\n", 0), 0u) << session_->message;
  Reader carriers(DataTableCreate(session_, "SCARR", nullptr, 0));
  EXPECT_NE(carriers.table, nullptr) << session_->message;
}

} // namespace
