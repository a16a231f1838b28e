#include "tools/parallel_read.h"

#include <new>

struct ParallelRead::Spooled {
  explicit Spooled(const RangeReaderSetup &setup) : reader(setup) {}
  ~Spooled() {
    if (spool)
      std::fclose(spool);
  }
  RangeReader reader;
  std::string condition;
  std::FILE *spool = nullptr;
  std::thread thread;
  bool failed = false; // set by the thread before it ends
  std::string problem;
  bool replaying = false;
};

ParallelRead::ParallelRead(RangeReader &first, bool firstEmpty, uint32_t width)
    : first_(first), width_(width), row_(width + 1, '\0'), current_(firstEmpty ? 1 : 0) {}

ParallelRead::~ParallelRead() {
  Stop();
  for (auto &range : ranges_)
    if (range->thread.joinable())
      range->thread.join();
}

void ParallelRead::Stop() { stop_ = true; }

// The thread of one range: log on, describe, read, spool. Memory running
// out is a failure of the range like any other.
void ParallelRead::read(Spooled *range, uint32_t width, const std::atomic<bool> *stop) {
  try {
    RangeReader &reader = range->reader;
    range->spool = std::tmpfile();
    if (!range->spool) {
      range->failed = true;
      range->problem = "no temporary file for the rows of a range";
      return;
    }
    if (!reader.LogOn() || !reader.Describe() || !reader.Start(range->condition)) {
      range->failed = true;
      range->problem = reader.Problem();
      return;
    }
    if (DataTableRowWidth(reader.Table()) != width) {
      range->failed = true;
      range->problem = "the sessions describe the table's rows differently";
      return;
    }
    while (!*stop) {
      char *row = reader.Next();
      if (!row)
        break;
      if (std::fwrite(row, 1, width, range->spool) != width) {
        range->failed = true;
        range->problem = "cannot write the temporary file of a range";
        return;
      }
    }
    if (reader.Failed()) {
      range->failed = true;
      range->problem = reader.Problem();
    }
  } catch (const std::bad_alloc &) {
    range->failed = true;
    range->problem = "no memory";
  }
}

void ParallelRead::Add(const RangeReaderSetup &setup, const std::string &condition) {
  auto range = std::make_unique<Spooled>(setup);
  range->condition = condition;
  range->thread = std::thread(read, range.get(), width_, &stop_);
  ranges_.push_back(std::move(range));
}

bool ParallelRead::fail(const std::string &problem) {
  failed_ = true;
  problem_ = problem;
  Stop();
  return false;
}

char *ParallelRead::Next() {
  if (failed_)
    return nullptr;
  if (current_ == 0) {
    if (char *row = first_.Next())
      return row;
    if (first_.Failed()) {
      fail(first_.Problem());
      return nullptr;
    }
    current_ = 1;
  }
  while (current_ <= ranges_.size()) {
    Spooled &range = *ranges_[current_ - 1];
    if (!range.replaying) {
      range.thread.join();
      range.replaying = true;
      if (range.spool && (std::fflush(range.spool) != 0 || std::fseek(range.spool, 0, SEEK_SET) != 0)) {
        fail("cannot read the temporary file of a range");
        return nullptr;
      }
    }
    if (range.spool && std::fread(row_.data(), 1, width_, range.spool) == width_)
      return row_.data();
    if (range.failed) {
      fail(range.problem);
      return nullptr;
    }
    if (range.spool && std::ferror(range.spool)) {
      fail("cannot read the temporary file of a range");
      return nullptr;
    }
    if (range.spool)
      std::fclose(range.spool);
    range.spool = nullptr;
    ++current_;
  }
  return nullptr;
}
