// vortel-table: writes the rows of an R/3 database table as delimited text
// (tools/table_dump.h).
#include "tools/table_dump.h"

#include <cstdio>

int main(int argc, char **argv) { return TableDumpMain(argc, argv, stdout, stderr); }
