// TableDump: vortel-table as a library: its settings, the option scan with
// its table and help text, and the run that writes the rows of an R/3
// database table as delimited text, CSV or JSON lines (tools/row_writer.h),
// read through RFC_READ_TABLE by the table extraction (extract/data_table.h):
// in blocks sized by a byte budget, wide rows in field groups, so memory
// stays flat however many rows the table has. tools/vortel_table.cpp is its
// main.
//
// Owns: nothing between calls. TableDumpScan fills the caller's settings;
// TableDumpRun owns the session, the DataTable and the output file it opens,
// and releases them before it returns. Every message goes to the err stream
// handed in, prefixed "vortel-table: "; the rows and the help text go to the
// out stream handed in (the rows only for the output "-" or none).
#ifndef VORTEL_TOOLS_TABLE_DUMP_H
#define VORTEL_TOOLS_TABLE_DUMP_H

#include "tools/row_writer.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// Exit codes of vortel-table.
enum TableDumpExit {
  kTableDumpDone = 0,    // every row was written (or the help text)
  kTableDumpNothing = 1, // nothing was extracted: the message says why
  kTableDumpPartial = 2, // stopped part-way: the output holds only whole rows
};

struct TableDumpSettings {
  std::string connection;
  std::string table;                // without leading and trailing blanks
  std::vector<std::string> fields;  // upper-cased; empty: every field
  std::string where;
  std::string delimiter = "|";       // "," for CSV unless -D gives one
  std::string output;               // empty or "-": the out stream
  std::optional<uint32_t> maxRows;
  bool header = false;
  uint32_t budget = 0;              // 0: the extraction's default
  RowFormat format = kRowFormatDelimited;
  bool crlf = false;                // lines end with CR LF, not LF

  TableDumpSettings() = default;
  TableDumpSettings(const TableDumpSettings &) = default;
  TableDumpSettings &operator=(const TableDumpSettings &) = default;
  ~TableDumpSettings(); // wipes the connection, which may hold a password
};

// Overwrites the connection text with zero bytes and empties it.
void TableDumpWipeConnection(TableDumpSettings &settings);

// An option's action: stores its value (null for an option without one)
// and gives the problem text for the message, or null.
using TableDumpOptionHandler = const char *(*)(TableDumpSettings &settings, const char *value);

// One entry of the option table.
struct TableDumpOption {
  char letter;        // '\0': long form only
  const char *name;   // long form without "--"
  bool needsValue;
  TableDumpOptionHandler handler; // null: the help option
};

// The option table, kTableDumpOptionCount entries.
extern const TableDumpOption kTableDumpOptions[];
extern const size_t kTableDumpOptionCount;

// The help text, exactly as it is written.
extern const char kTableDumpHelpText[];

enum TableDumpOutcome {
  kTableDumpScanRun,     // the settings are complete: go on with the run
  kTableDumpScanHelp,    // -h or --help: write the help text
  kTableDumpScanRefused, // a message was written to err: exit code 1
};

// Scans argv[1..argc-1] into settings (which start from their defaults).
// Options: "-x VALUE", "-xVALUE", "--name VALUE", "--name=VALUE", "--flag".
// The help option ends the scan at once; an error before it wins. A word
// that is no option is refused without being shown (it may hold a
// password), as is the text after "=" of an unknown option. -c and -t are
// required. The text of each -c value in argv is overwritten with zero
// bytes once the settings hold its copy.
TableDumpOutcome TableDumpScan(int argc, char *const argv[], TableDumpSettings *settings, std::FILE *err);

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
