// Test helpers for the table extraction: a DataTable released at the end of
// a scope, every row of a DataTable as bytes, and the lines of its condition.
//
// Owns: a Reader owns its DataTable; everything else returns plain values.
#ifndef VORTEL_TESTS_SUPPORT_DATA_TABLE_ROWS_H
#define VORTEL_TESTS_SUPPORT_DATA_TABLE_ROWS_H

#include "core/allocator.h"
#include "core/error.h"
#include "dictionary/table.h"
#include "extract/data_table.h"
#include "function/function.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A DataTable released at the end of the scope.
struct Reader {
  DataTable *table;
  explicit Reader(DataTable *t) : table(t) {}
  ~Reader() { DataTableDestroy(table); }
  Reader(const Reader &) = delete;
  Reader &operator=(const Reader &) = delete;
};

// Rows from 1 until the end, each rowWidth bytes; the end must record no
// code, and each row must end with the zero byte behind it.
inline std::vector<std::string> ReadAllRows(DataTable *table) {
  std::vector<std::string> rows;
  for (uint32_t n = 1;; ++n) {
    ErrorSet(0);
    char *row = DataTableGetRow(table, n);
    if (!row) {
      EXPECT_EQ(ErrorGetLast(), 0u) << "row " << n;
      return rows;
    }
    EXPECT_EQ(row[DataTableRowWidth(table)], '\0');
    rows.emplace_back(row, DataTableRowWidth(table));
  }
}

// The TEXT of every row of the OPTIONS table: the condition's lines.
inline std::vector<std::string> ConditionLines(DataTable *table) {
  std::vector<std::string> lines;
  Table *options = FunctionFindTable(table->function, "OPTIONS");
  for (uint32_t row = 1; options && row <= TableGetRowCount(options); ++row) {
    char *text = TableGetFieldText(options, row, "TEXT");
    lines.push_back(text ? text : "<null>");
    if (text)
      AllocatorFree(text);
  }
  return lines;
}

#endif
