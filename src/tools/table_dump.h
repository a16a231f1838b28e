// TableDump: vortel-table as a library: the run that writes the rows of an R/3
// database table as delimited text, CSV or JSON lines (tools/row_writer.h),
// read through RFC_READ_TABLE by the table extraction (extract/data_table.h):
// in blocks sized by a byte budget, wide rows in field groups, so memory
// stays flat however many rows the table has. tools/vortel_table.cpp is its
// main.
//
// Its settings, option table, help text and option scan are
// tools/table_dump_options.h; the output file tools/dump_output.h, the
// progress line tools/dump_progress.h, the typed values of csv and jsonl
// dictionary/typed_value.h with the field types (tools/field_types.h), and the
// table's definition tools/table_schema.h.
//
// Owns: nothing between calls. TableDumpRun owns the session, the
// DataTable and the output file it opens, and releases them before it
// returns. Every message goes to the err stream
// handed in, prefixed "vortel-table: "; the rows and the help text go to the
// out stream handed in (the rows only for the output "-" or none).
#ifndef VORTEL_TOOLS_TABLE_DUMP_H
#define VORTEL_TOOLS_TABLE_DUMP_H

#include "tools/table_dump_options.h"

#include <cstdio>

// Exit codes of vortel-table.
enum TableDumpExit {
  kTableDumpDone = 0,    // every row was written (or the help text)
  kTableDumpNothing = 1, // nothing was extracted: the message says why
  kTableDumpPartial = 2, // stopped part-way: the output holds only whole rows
};

// Writes the help text to out; kTableDumpDone, or kTableDumpNothing when it
// cannot be written.
int TableDumpWriteHelp(std::FILE *out);

// Logs on, reads the table and writes its rows (to out for the output "-"
// or none, else to the file named, which takes its place once written and
// is left as it was when it cannot be written: exit code 2); progress goes
// to err when err is a terminal. settings.connection is wiped after the
// logon. The exit code.
int TableDumpRun(TableDumpSettings &settings, std::FILE *out, std::FILE *err);

// The whole command: scan, then the help text or the run. The exit code.
int TableDumpMain(int argc, char *const argv[], std::FILE *out, std::FILE *err);

#endif
