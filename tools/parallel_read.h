// ParallelRead: the rows of a table over several sessions at once, handed
// out in key order as one session would hand them out. The caller reads the
// first key range itself, over its own session, and its rows come first; every
// later range is read by a session of its own on a thread of its own, which
// writes its rows, as the DataTable assembled them, to a temporary file
// (the spool) while the ranges before it are written out. Once the caller
// is through a range, the next one's spool is read back row by row after its
// thread has ended. So each session holds one block of rows in memory at a
// time, whatever the table's size; the rows waiting for their turn are on
// disk. A range whose read failed hands out the rows it read, then fails
// with its problem; Stop ends every thread at its next row.
//
// Owns: the threads, their readers and sessions, and the spools; not the
// first range's reader, nor the setup.
#ifndef VORTEL_TOOLS_PARALLEL_READ_H
#define VORTEL_TOOLS_PARALLEL_READ_H

#include "tools/range_reader.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class ParallelRead {
public:
  // first reads the first range (none when firstEmpty); width is its rows'
  // width in bytes.
  ParallelRead(RangeReader &first, bool firstEmpty, uint32_t width);
  ~ParallelRead();
  ParallelRead(const ParallelRead &) = delete;
  ParallelRead &operator=(const ParallelRead &) = delete;

  // Starts the read of one more range, after those added before, under
  // condition (in the system's code page).
  void Add(const RangeReaderSetup &setup, const std::string &condition);
  // The next row in key order, or null at the end and on failure (Failed()).
  char *Next();
  bool Failed() const { return failed_; }
  const std::string &Problem() const { return problem_; }
  // Ends every read at its next row.
  void Stop();

private:
  struct Spooled;
  static void read(Spooled *range, uint32_t width, const std::atomic<bool> *stop);
  bool fail(const std::string &problem);

  RangeReader &first_;
  uint32_t width_;
  std::vector<char> row_;
  std::vector<std::unique_ptr<Spooled>> ranges_;
  size_t current_;      // 0: the first range; i: ranges_[i - 1]
  std::atomic<bool> stop_{false};
  bool failed_ = false;
  std::string problem_;
};

#endif
