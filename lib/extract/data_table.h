// DataTable (module 2): reads the rows of an R/3 database table through the
// function module RFC_READ_TABLE, by row number from 1.
//
// Rows are fetched in blocks (ROWSKIPS, ROWCOUNT) of rowsPerFetch rows,
// sized so that one call carries about `budget` bytes; a row of the block
// fetched last is served without a call. RFC_READ_TABLE hands out lines of
// at most 512 bytes, so a row 512 bytes or wider is read as field groups of
// at most 512 bytes, one call per group and block, and every row handed out
// is assembled from the groups: the fields side by side, each at the sum of
// the lengths of the fields before it, and a zero byte behind them.
//
// Every field of a row is character data holding R/3's text of the value
// (RFC_READ_TABLE writes each field as ABAP moves it into a character
// column of its dictionary length: numbers right-aligned with their
// decimals and a trailing minus, dates YYYYMMDD, raw bytes as hexadecimal
// digits), so rowStructure's elements all have type kRfcTypeChar; TYPE is
// not used to read a field.
//
// Owns: tableName, function (and through it the Parameters and Tables the
// record points to), the groups, rowStructure, the chunks and rowBuffer.
// Does not own the session, which must outlive the DataTable (the function
// and the chunks point into its dictionary cache). The caller owns the
// fieldNames array it passes in.
//
// Between calls the internal tables of FIELDS and DATA belong to the chunks;
// the function's FIELDS and DATA Tables hold them only during a call.
#ifndef VORTEL_EXTRACT_DATA_TABLE_H
#define VORTEL_EXTRACT_DATA_TABLE_H

#include "core/linked_list.h"
#include "extract/data_chunks.h"
#include "function/function.h"
#include "session/session.h"

#include <cstddef>
#include <cstdint>

// Widest line of RFC_READ_TABLE's DATA table; rows this wide or wider are
// split into field groups.
constexpr uint32_t kDataTableLineMax = 512;
// Bytes per fetch when the creator gives 0.
constexpr uint32_t kDataTableDefaultBudget = 100000;
// Name of every field group's Structure.
constexpr const char *kDataTableGroupName = "__READ_TABLE__";

struct DataTable {
  Session *session;         // not owned
  char *tableName;          // upper-cased
  Function *function;       // RFC_READ_TABLE as R/3 describes it
  LinkedList *groups;       // Structure per field group, or null (row narrower than 512)
  Structure *rowStructure;  // every field at its offset in the assembled row
  LinkedList *chunks;       // DataChunks per group, or one for rowStructure
  uint32_t blockStart;      // rows skipped before the block fetched last
  uint32_t blockRows;       // rows asked for in that fetch; 0: no block held
  char *rowBuffer;          // rowWidth + 1 bytes once the first row was fetched
  uint32_t budget;          // bytes per fetch
  uint32_t rowsPerFetch;    // budget / rowWidth, at least 1
  uint32_t rowWidth;        // bytes of an assembled row; 0 until computed
  Parameter *queryTableParameter;  // QUERY_TABLE of function
  Parameter *noDataParameter;      // NO_DATA
  Parameter *delimiterParameter;   // DELIMITER
  Parameter *rowSkipsParameter;    // ROWSKIPS
  Parameter *rowCountParameter;    // ROWCOUNT
  Table *fieldsTable;       // FIELDS of function
  Table *linesTable;        // DATA of function
};

// Discovers RFC_READ_TABLE, asks R/3 once (NO_DATA "X") for the
// descriptions of the table's fields (fieldNames: an array ended by a null
// pointer, or null for every field; an empty array also means every field;
// names are sent as given) and builds the row layout, the field groups and
// their chunks. Extra conditions (the OPTIONS table of function) may be set
// by the caller before the first DataTableGetRow.
//
// Null, with everything taken released:
//   kErrorDataTableArgument: a null session or name; RFC_READ_TABLE cannot be
//       discovered or its row layout created; a field name longer than
//       FIELDNAME holds (it would be cut into another name); a field wider than
//       512 bytes (no line can carry it: the session's message then reads
//       "DATA_BUFFER_EXCEEDED", a line feed and the field's name and width);
//   kErrorDataTableNotConnected: the session is not connected (its message
//       says why, naming the partner that was lost);
//   kErrorDataTableCreate: the record cannot be allocated;
//   kErrorDataTableAlloc: the name copy or a field description cannot be had;
//   kErrorDataTableNotFound: an import or table of RFC_READ_TABLE is missing,
//       or R/3 described no field at all (a row of width 0);
//   kErrorDataTableRemote: the call failed: the session's message holds R/3's
//       key (TABLE_NOT_AVAILABLE, FIELD_NOT_VALID, NOT_AUTHORIZED, ...) and
//       text;
//   a chunk's code when a field group cannot be built.
DataTable *DataTableCreate(Session *session, const char *name, const char *const *fieldNames,
                           uint32_t budget);

// Row n (from 1) in rowBuffer, which the next call overwrites; null at the
// end of the table (no code recorded) and on failure, which records:
//   kErrorDataTableArgument: a null DataTable, row 0, or a row whose block
//       start does not fit ROWSKIPS (beyond 2^31 - 1 rows);
//   kErrorDataTableRemote: a call of RFC_READ_TABLE failed (the session's
//       message says why: OPTION_NOT_VALID for a condition R/3 refuses, ...);
//   kErrorDataTableAlloc: rowBuffer cannot be allocated.
// A caller tells the end from a failure by the last error only: set it
// aside (or clear it) before the call and compare. After a failed or short
// fetch no block is held, so the next request fetches again.
char *DataTableGetRow(DataTable *dataTable, uint32_t n);

// Bytes of an assembled row (without the zero byte behind it); 0 after
// recording kErrorDataTableArgument for a null DataTable.
uint32_t DataTableRowWidth(DataTable *dataTable);

// Releases tableName, function, groups, rowStructure, chunks, rowBuffer and
// the record, in this order. Null is ignored.
void DataTableDestroy(DataTable *dataTable);

// A DataChunks for group (a field group or rowStructure): FIELDS laid out by
// RFC_DB_FLD with one row per element naming it, DATA with rows of the group's
// length. Null, with nothing left behind: kErrorDataTableArgument for a null
// argument or a table that cannot be created; kErrorDataChunksCreate when the
// record cannot be allocated; kErrorDataTableNotFound when the dictionary cache
// cannot provide RFC_DB_FLD; kErrorDataTableAlloc when a field name cannot be
// stored.
DataChunks *DataTableBuildChunk(DataTable *dataTable, Structure *group);

// ---------------------------------------------------------------------------
// The condition (extract/data_table_query.cpp): which rows R/3 sends.

// Characters per line of RFC_READ_TABLE's OPTIONS table.
constexpr uint32_t kDataTableConditionLineMax = 72;
// Room for the reason DataTableCheckCondition writes, terminator included.
constexpr size_t kDataTableReasonSize = 256;

// Whether condition (an R/3 WHERE condition, e.g. "CARRID = 'LH'") can go
// into OPTIONS lines. Its words are the runs of characters between blanks,
// tabs and line ends, where a quoted literal ('...' with '' for a quote
// inside it, or `...`) with its blanks belongs to the word around it. R/3
// reads the OPTIONS lines as one text with a line break between two words,
// so a line may end only where a word ends, and no word may be longer than
// a line. Needs no session, so that a caller can refuse a condition before
// it logs on.
//
// 1 when every word fits a line (also for a condition without words); 0
// after recording 0x00020005 for a null condition or a word longer than 72
// characters, with the reason in reason (reasonSize bytes, cut to fit and
// always terminated; nothing is written for a null reason or a size of 0):
//   the condition holds a word or quoted literal of N characters ("<its
//   first 20 characters>..."); RFC_READ_TABLE takes the condition in lines
//   of at most 72 characters and a word cannot be split between lines
// (on one line; "no condition" for a null condition). Memory running out
// while the words are found: 0 after recording kErrorAllocatorAlloc, with
// the reason "no memory to check the condition".
int DataTableCheckCondition(const char *condition, char *reason, size_t reasonSize);

// Sets the condition of every later fetch: condition's words (as
// DataTableCheckCondition finds them) packed into lines of at most 72
// characters, one blank between two words of a line, in the TEXT column of
// OPTIONS, replacing the lines set before. A condition without words sets
// none and needs no OPTIONS table. The block held is dropped, so the next
// row is fetched under the new condition. 1, or 0:
//   0x00020005  a null DataTable or condition, or a word longer than a line
//               (DataTableCheckCondition says which); nothing changed;
//   0x00020003  RFC_READ_TABLE has no OPTIONS table; nothing changed;
//   0x00020002  a line cannot be stored: OPTIONS then holds no line, and
//               the DataTable must not be read as if the condition were set.
int DataTableSetCondition(DataTable *dataTable, const char *condition);

#endif
