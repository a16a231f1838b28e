// vortel-table: writes the rows of an R/3 database table as delimited text
// (tools/table_dump.h). Its lines end in a line feed on every platform, on
// standard output as in a file (both binary), so that what it counts as
// written is what the file holds.
#include "core/process_guard.h"
#include "tools/table_dump.h"
#include "tools/terminal.h"

#include <cstdio>

int main(int argc, char **argv) {
  ProcessGuardSecrets();  // the connection string may hold a password
  ProcessGuardSizeLimit(); // a file cut at the size limit is a failed write
  TerminalBinaryOutput(stdout);
  return TableDumpMain(argc, argv, stdout, stderr);
}
