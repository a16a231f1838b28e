// RFC_READ_TABLE on SBOOK with a million rows, read in blocks of 1000 rows
// (ROWSKIPS/ROWCOUNT) as a table extraction reads it, through the
// operations of the RFC library on the embedded simulated system.
//
//   BM_ReadTableWhole        reads every block in order, timing each one,
//                            and reports the mean time per block of the
//                            first and the last tenth of the table and
//                            their ratio: flat paging gives a ratio near 1.
//   BM_ReadTableBlock/d      100 consecutive blocks from row d * 100000:
//                            the time per block at each tenth of the table.
//   BM_ReadTableCold/d       one block at row d * 100000 that continues no
//                            earlier block (another condition each time):
//                            the skip from the first row, for comparison.
//
// The SIMDB file is VORTEL_BENCH_SIMDB when set (created and filled when it
// lacks the rows), otherwise a file in the temporary directory, removed at
// the end.
#include "core/rfc_binding.h"
#include "sim/engine/db.h"
#include "sim/flight/generate.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int64_t kRows = 1000000;
constexpr int32_t kBlock = 1000;
constexpr int kBlocksPerTenth = 100;
// Characters of an SBOOK row in RFC_READ_TABLE's text columns.
constexpr uint32_t kSbookLine = 163;

std::string &SimdbPath() {
  static std::string path;
  return path;
}

int64_t BookingCount(const std::string &path) {
  SimDb db;
  std::string error;
  if (!db.Open(path, false, &error))
    return 0;
  SimStatement count(db, "SELECT COUNT(*) FROM \"SBOOK\" WHERE \"MANDT\" = '800'");
  return count.Row() ? count.Int(0) : 0;
}

// Fills the file up to kRows bookings; false with a message on failure.
bool Prepare(const std::string &path) {
  int64_t have = BookingCount(path);
  if (have >= kRows)
    return true;
  std::fprintf(stderr, "read_table_bench: adding %lld bookings to %s\n",
               static_cast<long long>(kRows - have), path.c_str());
  SimGenerateReport report;
  std::string error;
  if (have == 0 && !SimGenerateBookingsInFile(path, "800", 0, &report, &error)) {
    std::fprintf(stderr, "read_table_bench: %s\n", error.c_str());
    return false;
  }
  if (!SimGenerateBookingsInFile(path, "800", static_cast<uint64_t>(kRows - BookingCount(path)),
                                 &report, &error)) {
    std::fprintf(stderr, "read_table_bench: %s\n", error.c_str());
    return false;
  }
  return true;
}

class Reader {
public:
  Reader() {
    std::string logon = "CLIENT=800 USER=DEMO PASSWD=welcome SIMDB=" + SimdbPath();
    RfcErrorRecord error{};
    handle_ = RfcOpenEx(logon.c_str(), &error);
    RfcFieldEntry fld[] = {{"FIELDNAME", kRfcTypeChar, 30, 0, 0},
                           {"OFFSET", kRfcTypeNumText, 6, 0, 0},
                           {"LENGTH", kRfcTypeNumText, 6, 0, 0},
                           {"TYPE", kRfcTypeChar, 1, 0, 0},
                           {"FIELDTEXT", kRfcTypeChar, 60, 0, 0}};
    RfcFieldEntry opt[] = {{"TEXT", kRfcTypeChar, 72, 0, 0}};
    RfcInstallStructure("RFC_DB_FLD", fld, 5, &fieldType_);
    RfcInstallStructure("RFC_DB_OPT", opt, 1, &optionType_);
    fields_ = ItCreate("FIELDS", 103, 0, 0);
    options_ = ItCreate("OPTIONS", 72, 0, 0);
    data_ = ItCreate("DATA", kSbookLine, 0, 0); // one SBOOK row as text
  }
  ~Reader() {
    ItDelete(fields_);
    ItDelete(options_);
    ItDelete(data_);
    if (handle_ != 0)
      RfcClose(handle_);
  }
  bool Ok() const { return handle_ != 0; }

  // Reads one block; the rows received, or -1 on failure. condition, when
  // given, goes to OPTIONS.
  int Block(int64_t skip, const std::string &condition = "") {
    ItFree(fields_);
    ItFree(options_);
    if (!condition.empty()) {
      char *line = static_cast<char *>(ItAppLine(options_));
      std::memset(line, ' ', 72);
      std::memcpy(line, condition.data(), std::min<size_t>(condition.size(), 72));
    }
    char table[30], delimiter = ' ', noData = ' ';
    std::memset(table, ' ', sizeof table);
    std::memcpy(table, "SBOOK", 5);
    int32_t rowSkips = static_cast<int32_t>(skip), rowCount = kBlock;
    RfcParameter sending[] = {{"QUERY_TABLE", 11, kRfcTypeChar, 30, table},
                              {"DELIMITER", 9, kRfcTypeChar, 1, &delimiter},
                              {"NO_DATA", 7, kRfcTypeChar, 1, &noData},
                              {"ROWSKIPS", 8, kRfcTypeInt, 4, &rowSkips},
                              {"ROWCOUNT", 8, kRfcTypeInt, 4, &rowCount},
                              {nullptr, 0, 0, 0, nullptr}};
    RfcParameter receiving[] = {{nullptr, 0, 0, 0, nullptr}};
    RfcTable tables[] = {{"OPTIONS", 7, optionType_, 72, options_, 0, 0},
                         {"FIELDS", 6, fieldType_, 103, fields_, 0, 0},
                         {"DATA", 4, 0, kSbookLine, data_, 0, 0},
                         {nullptr, 0, 0, 0, nullptr, 0, 0}};
    char *exception = nullptr;
    if (RfcCallReceive(handle_, "RFC_READ_TABLE", sending, receiving, tables, &exception) != kRfcOk)
      return -1;
    return static_cast<int>(ItFill(data_));
  }

private:
  RfcHandle handle_ = 0;
  RfcTypeHandle fieldType_ = 0, optionType_ = 0;
  ItHandle fields_ = nullptr, options_ = nullptr, data_ = nullptr;
};

void BM_ReadTableWhole(benchmark::State &state) {
  Reader reader;
  if (!reader.Ok()) {
    state.SkipWithError("logon failed");
    return;
  }
  for (auto _ : state) {
    std::vector<double> seconds;
    int64_t rows = 0;
    for (int64_t skip = 0;; skip += kBlock) {
      auto start = std::chrono::steady_clock::now();
      int got = reader.Block(skip);
      seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      if (got < 0) {
        state.SkipWithError("RFC_READ_TABLE failed");
        return;
      }
      rows += got;
      if (got < kBlock)
        break;
    }
    size_t tenth = std::max<size_t>(1, seconds.size() / 10);
    double first = 0, last = 0;
    for (size_t i = 0; i < tenth; ++i) {
      first += seconds[i];
      last += seconds[seconds.size() - 1 - i];
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["blocks"] = static_cast<double>(seconds.size());
    state.counters["first_tenth_ms_per_block"] = 1000 * first / tenth;
    state.counters["last_tenth_ms_per_block"] = 1000 * last / tenth;
    state.counters["last_to_first"] = last / first;
  }
}
BENCHMARK(BM_ReadTableWhole)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_ReadTableBlock(benchmark::State &state) {
  Reader reader;
  int64_t skip = state.range(0) * (kRows / 10);
  // Untimed: reach the start of this tenth once; the blocks after it
  // continue from there.
  if (!reader.Ok() || (skip > 0 && reader.Block(skip - kBlock) != kBlock)) {
    state.SkipWithError("logon or positioning failed");
    return;
  }
  for (auto _ : state) {
    if (reader.Block(skip) != kBlock) {
      state.SkipWithError("short block");
      return;
    }
    skip += kBlock;
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_ReadTableBlock)
    ->DenseRange(0, 9)
    ->Iterations(kBlocksPerTenth)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ReadTableCold(benchmark::State &state) {
  Reader reader;
  int64_t skip = state.range(0) * (kRows / 10);
  int n = 0;
  for (auto _ : state) {
    // A condition true for every row but new to the system: no earlier
    // block of it to continue from.
    std::string condition = "BOOKID <> '9" + std::to_string(1000000 + n++) + "'";
    if (reader.Block(skip, condition) != kBlock) {
      state.SkipWithError("short block");
      return;
    }
  }
}
BENCHMARK(BM_ReadTableCold)
    ->Arg(0)
    ->Arg(4)
    ->Arg(9)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv) {
  const char *given = std::getenv("VORTEL_BENCH_SIMDB");
  bool temporary = given == nullptr || *given == '\0';
  SimdbPath() = temporary ? "/tmp/vortel-read-table-bench.db" : given;
  if (!Prepare(SimdbPath()))
    return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (temporary)
    std::remove(SimdbPath().c_str());
  return 0;
}
