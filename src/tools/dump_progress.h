// DumpProgress: vortel-table's progress line (rows, rows per second) on the
// error stream when it is a terminal: after the first second, twice a
// second, and once more at the end when it was shown.
//
// Owns: nothing; the caller keeps the stream.
#ifndef VORTEL_TOOLS_DUMP_PROGRESS_H
#define VORTEL_TOOLS_DUMP_PROGRESS_H

#include <chrono>
#include <cstdint>
#include <cstdio>

class DumpProgress {
public:
  explicit DumpProgress(std::FILE *err);
  // rows written so far; looks at the clock once every 1024 rows.
  void Update(uint64_t rows);
  // The last figure and a line end, when the line was shown.
  void Finish(uint64_t rows);

private:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kDelay{1000};
  static constexpr std::chrono::milliseconds kInterval{500};
  void show(uint64_t rows, Clock::time_point now);
  std::FILE *err_;
  bool active_;
  bool shown_ = false;
  Clock::time_point start_;
  Clock::time_point next_;
};

#endif
