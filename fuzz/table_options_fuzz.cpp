// vortel-table's option scan: the input is a command line, its words
// separated by NUL bytes. A scan that lets the run go on has its two
// required settings; the table name has no leading or trailing blanks.
#include "fuzz/fuzz_input.h"
#include "tools/table_dump.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<std::string> words = FuzzWords(data, size, "vortel-table");
  std::vector<char *> argv = FuzzArgv(words);
  TableDumpSettings settings;
  TableDumpOutcome outcome = TableDumpScan(static_cast<int>(words.size()), argv.data(), &settings, FuzzSink());
  if (outcome == kTableDumpScanRun) {
    FuzzCheck(!settings.connection.empty() && !settings.table.empty(), "-c and -t are given");
    FuzzCheck(settings.table.front() != ' ' && settings.table.back() != ' ', "the table name is trimmed");
  }
  return 0;
}
