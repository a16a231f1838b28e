// Test helper for the table extraction: every row of a DataTable as bytes.
#ifndef VORTEL_TESTS_UNIT_DATA_TABLE_READ_H
#define VORTEL_TESTS_UNIT_DATA_TABLE_READ_H

#include "core/error.h"
#include "extract/data_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

#endif
