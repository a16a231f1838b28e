// TableDumpOptions: what vortel-table is told on its command line: its
// settings, the option table (letter, long name, value or not, handler),
// the help text that names the same options, and the scan that fills the
// settings from argv. Kept apart from the run (tools/table_dump.h), so that
// the options and their help read on their own.
//
// Owns: nothing; TableDumpScan fills the caller's settings.
#ifndef VORTEL_TOOLS_TABLE_DUMP_OPTIONS_H
#define VORTEL_TOOLS_TABLE_DUMP_OPTIONS_H

#include "tools/row_writer.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  std::string schema;               // empty: no table definition is written
  uint32_t parallel = 1;            // sessions reading at once
  uint32_t partition = 0;           // --partition I/N: I (from 1); 0: the whole table
  uint32_t partitions = 0;          // N
  bool resume = false;              // go on with the output file
  uint32_t retries = 0;             // reopenings of a lost connection
  uint32_t retryWaitMs = 1000;      // before the first; doubled for each next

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
  TableDumpOptionHandler handler; // null: the help or the version option
};

// The option table, kTableDumpOptionCount entries.
extern const TableDumpOption kTableDumpOptions[];
extern const size_t kTableDumpOptionCount;

// The help text, exactly as it is written.
extern const char kTableDumpHelpText[];

enum TableDumpOutcome {
  kTableDumpScanRun,     // the settings are complete: go on with the run
  kTableDumpScanHelp,    // -h or --help: write the help text
  kTableDumpScanVersion, // --version: write the version
  kTableDumpScanRefused, // a message was written to err: exit code 1
};

// Scans argv[1..argc-1] into settings (which start from their defaults).
// Options: "-x VALUE", "-xVALUE", "--name VALUE", "--name=VALUE", "--flag".
// The help and version options end the scan at once; an error before them
// wins. A word
// that is no option is refused without being shown (it may hold a
// password), as is the text after "=" of an unknown option. -c and -t are
// required. The text of each -c value in argv is overwritten with zero
// bytes once the settings hold its copy.
TableDumpOutcome TableDumpScan(int argc, char *const argv[], TableDumpSettings *settings, std::FILE *err);

// text with a..z raised to A..Z by the shared string helper; nothing when
// memory is exhausted.
std::optional<std::string> TableDumpUpper(std::string_view text);

#endif
