// TableSchema: the definition of the table vortel-table writes, for the
// loaders of data tools: one CREATE TABLE statement that sqlite3 and DuckDB
// both accept, a column per field written, typed from the dictionary:
// DECIMAL(digits, decimals) for packed numbers, INTEGER, SMALLINT or BIGINT
// for integers, DOUBLE for floating point, DATE, TIME, and VARCHAR(n) for
// texts, numeric texts and raw bytes (as hexadecimal digits, two per byte);
// the table's key as PRIMARY KEY when every key field is written.
//
// Owns: nothing.
#ifndef VORTEL_TOOLS_TABLE_SCHEMA_H
#define VORTEL_TOOLS_TABLE_SCHEMA_H

#include "tools/field_types.h"

#include <string>
#include <vector>

// The statement, with a line end after it, for table (its name as R/3
// gives it) with columns in the order written; table holds every field of
// the table (for its key). Names are quoted as SQL identifiers, so that no
// name can change what the statement does.
std::string TableSchemaText(const std::string &table, const std::vector<const FieldType *> &columns,
                            const std::vector<FieldType> &fields);

#endif
