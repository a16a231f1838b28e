// ParallelRead: the rows of a table over several sessions at once, handed
// out in key order as one session would hand them out. The caller reads the
// first key range itself, over its own session, and renders its rows; every
// later range is read by a session of its own on a thread of its own, which
// renders its rows into their lines (tools/row_render.h) and writes them to
// a temporary file (the spool) while the ranges before it are written out.
// Once the caller is through a range, the next one's spool is read back
// line by line after its thread has ended: what is left then is copying
// bytes. So each session holds one block of rows in memory at a time,
// whatever the table's size; the lines waiting for their turn are on disk.
// A range whose read failed hands out the lines it read, then fails with its
// problem; a row that cannot be rendered ends its range, and is handed out
// as such in its turn; Stop ends every thread at its next row.
//
// Owns: the threads, their readers, sessions and renderers, and the spools;
// not the first range's reader, nor the setups.
#ifndef VORTEL_TOOLS_PARALLEL_READ_H
#define VORTEL_TOOLS_PARALLEL_READ_H

#include "tools/range_reader.h"
#include "tools/row_render.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// A row in its turn: a row of the first range to render, or the line of a
// later range's row as its thread rendered it.
struct ParallelRow {
  const char *row = nullptr;                    // the first range's row, as assembled
  std::string_view line;                        // a later range's line, with its line end
  const std::vector<uint16_t> *lost = nullptr;  // and its columns R/3 could not write
  int unwritable = -1;                          // or the column its thread could not render
};

class ParallelRead {
public:
  // first reads the first range (none when firstEmpty); width is its rows'
  // width in bytes; render says how every later range renders its rows.
  ParallelRead(RangeReader &first, bool firstEmpty, uint32_t width, const RowRenderSetup &render);
  ~ParallelRead();
  ParallelRead(const ParallelRead &) = delete;
  ParallelRead &operator=(const ParallelRead &) = delete;

  // Starts the read of one more range, after those added before, under
  // condition (in the system's code page).
  void Add(const RangeReaderSetup &setup, const std::string &condition);
  // The next row in key order; false at the end and on failure (Failed()).
  // What *row points to lasts until the next call.
  bool Next(ParallelRow *row);
  bool Failed() const { return failed_; }
  const std::string &Problem() const { return problem_; }
  // Ends every read at its next row.
  void Stop();

private:
  struct Spooled;
  static void read(Spooled *range, uint32_t width, const RowRenderSetup *render,
                   const std::atomic<bool> *stop);
  bool fail(const std::string &problem);
  bool replay(Spooled &range, ParallelRow *row);

  RangeReader &first_;
  uint32_t width_;
  RowRenderSetup render_;
  std::string line_;           // the line handed out last
  std::vector<uint16_t> lost_; // and its lost columns
  std::vector<std::unique_ptr<Spooled>> ranges_;
  size_t current_;      // 0: the first range; i: ranges_[i - 1]
  std::atomic<bool> stop_{false};
  bool failed_ = false;
  std::string problem_;
};

#endif
