// vortel-table: writes the rows of an R/3 database table as delimited text
// (tools/table_dump.h).
#include "core/process_guard.h"
#include "tools/table_dump.h"

#include <cstdio>

int main(int argc, char **argv) {
  ProcessGuardSecrets();  // the connection string may hold a password
  ProcessGuardSizeLimit(); // a file cut at the size limit is a failed write
  return TableDumpMain(argc, argv, stdout, stderr);
}
