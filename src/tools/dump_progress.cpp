/*
 * Shows a rows-and-rate line on a terminal's error stream, rewritten in place with a carriage
 * return, first after one second and then at most every half second.
 */
#include "tools/dump_progress.h"

#include "tools/terminal.h"

DumpProgress::DumpProgress(std::FILE *err)
    : err_(err), active_(TerminalIsInteractive(err) != 0), start_(Clock::now()), next_(start_ + kDelay) {}

void DumpProgress::Update(uint64_t rows) {
  // The mask lets through only multiples of 1024 rows, so the clock is read rarely.
  if (!active_ || (rows & 0x3FF) != 0)
    return;
  Clock::time_point now = Clock::now();
  if (now < next_)
    return;
  show(rows, now);
  next_ = now + kInterval;
}

void DumpProgress::Finish(uint64_t rows) {
  if (!shown_)
    return;
  show(rows, Clock::now());
  std::fputc('\n', err_);
}

void DumpProgress::show(uint64_t rows, Clock::time_point now) {
  double seconds = std::chrono::duration<double>(now - start_).count();
  std::fprintf(err_, "\r%llu rows, %.0f rows/s ", static_cast<unsigned long long>(rows),
               seconds > 0 ? static_cast<double>(rows) / seconds : 0.0);
  std::fflush(err_);
  shown_ = true;
}
