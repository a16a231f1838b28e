// vortel-table: writes the rows of an R/3 database table as delimited text,
// CSV or JSON lines (tools/table_dump.h). Standard output is binary on every
// platform, as a file is, so its lines end as --line-end says and what it
// counts as written is what the file holds.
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
