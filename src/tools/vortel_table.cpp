// vortel-table: writes the rows of an R/3 database table as delimited text,
// CSV or JSON lines (tools/table_dump.h). Standard output is binary on every
// platform, as a file is, so its lines end as --line-end says and what it
// counts as written is what the file holds.
#include "core/platform.h"
#include "core/process_guard.h"
#include "tools/table_dump.h"

#include <cstdio>

int main(int argc, char **argv) {
  ProcessGuardSecrets();  // the connection string may hold a password
  ProcessGuardSizeLimit(); // a file cut at the size limit is a failed write
  if (!PlatformSetBinaryMode(stdout, 1)) {
    std::fputs("vortel-table: standard output cannot be switched to binary mode\n", stderr);
    return kTableDumpNothing;
  }
  return TableDumpMain(argc, argv, stdout, stderr);
}
