#include "tools/parallel_read.h"

#include <cstdlib>
#include <new>
#include <string>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

constexpr size_t kSpoolBuffer = size_t{1} << 20;

// What precedes each line in a spool: its length, how many lost columns
// follow (a row holds at most 512 columns), and the column that could not
// be rendered (-1: none; then no line follows and the range ends).
struct SpoolHead {
  uint32_t length;
  uint16_t lost;
  int16_t unwritable;
};

bool writeAll(std::FILE *spool, const void *data, size_t size) {
  return size == 0 || std::fwrite(data, 1, size, spool) == size;
}

bool readAll(std::FILE *spool, void *data, size_t size) {
  return size == 0 || std::fread(data, 1, size, spool) == size;
}

// A temporary file where TMPDIR says (else /tmp), removed at once so that
// nothing is left behind however the run ends; null when none can be made.
// Windows' own temporary file goes where TMP says and is removed when
// closed.
std::FILE *spoolFile() {
#ifdef _WIN32
  return std::tmpfile();
#else
  const char *folder = std::getenv("TMPDIR");
  std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/vortel-table-XXXXXX";
  int fd = ::mkstemp(&pattern[0]);
  if (fd < 0)
    return nullptr;
  ::unlink(pattern.c_str());
  std::FILE *file = ::fdopen(fd, "w+b");
  if (!file)
    ::close(fd);
  return file;
#endif
}

} // namespace

struct ParallelRead::Spooled {
  explicit Spooled(const RangeReaderSetup &setup) : reader(setup) {}
  ~Spooled() {
    if (spool)
      std::fclose(spool);
  }
  RangeReader reader;
  std::string condition;
  std::FILE *spool = nullptr;
  std::vector<char> buffer; // the spool's stdio buffer: outlives it
  std::thread thread;
  bool failed = false; // set by the thread before it ends
  std::string problem;
  bool replaying = false;
};

ParallelRead::ParallelRead(RangeReader &first, bool firstEmpty, uint32_t width,
                           const RowRenderSetup &render)
    : first_(first), width_(width), render_(render), current_(firstEmpty ? 1 : 0) {}

ParallelRead::~ParallelRead() {
  Stop();
  for (auto &range : ranges_)
    if (range->thread.joinable())
      range->thread.join();
}

void ParallelRead::Stop() { stop_ = true; }

// The thread of one range: log on, describe, read, render, spool. Memory
// running out is a failure of the range like any other.
void ParallelRead::read(Spooled *range, uint32_t width, const RowRenderSetup *render,
                        const std::atomic<bool> *stop) {
  auto failWith = [range](const std::string &problem) {
    range->failed = true;
    range->problem = problem;
  };
  try {
    RangeReader &reader = range->reader;
    range->spool = spoolFile();
    if (!range->spool)
      return failWith("no temporary file for the rows of a range");
    // Lines go to the spool and come back in large pieces, not a system
    // call every few rows.
    range->buffer.resize(kSpoolBuffer);
    std::setvbuf(range->spool, range->buffer.data(), _IOFBF, range->buffer.size());
    if (!reader.LogOn() || !reader.Describe() || !reader.Start(range->condition))
      return failWith(reader.Problem());
    if (DataTableRowWidth(reader.Table()) != width)
      return failWith("the sessions describe the table's rows differently");
    RowRender renderer(*render);
    std::string line;
    while (!*stop) {
      char *row = reader.Next();
      if (!row)
        break;
      line.clear();
      bool rendered = renderer.Render(row, line);
      const std::vector<uint16_t> &lost = renderer.LostColumns();
      SpoolHead head{static_cast<uint32_t>(line.size()), static_cast<uint16_t>(rendered ? lost.size() : 0),
                     static_cast<int16_t>(rendered ? -1 : static_cast<int>(renderer.UnwritableColumn()))};
      if (!writeAll(range->spool, &head, sizeof head) ||
          !writeAll(range->spool, lost.data(), head.lost * sizeof(uint16_t)) ||
          !writeAll(range->spool, line.data(), line.size()))
        return failWith("cannot write the temporary file of a range");
      if (!rendered)
        return; // the caller stops at this row in its turn
    }
    if (reader.Failed())
      failWith(reader.Problem());
  } catch (const std::bad_alloc &) {
    failWith("no memory");
  }
}

void ParallelRead::Add(const RangeReaderSetup &setup, const std::string &condition) {
  auto range = std::make_unique<Spooled>(setup);
  range->condition = condition;
  range->thread = std::thread(read, range.get(), width_, &render_, &stop_);
  ranges_.push_back(std::move(range));
}

bool ParallelRead::fail(const std::string &problem) {
  failed_ = true;
  problem_ = problem;
  Stop();
  return false;
}

// The next line of range's spool into *row; false at its end (nothing read)
// and after a failure (failed_).
bool ParallelRead::replay(Spooled &range, ParallelRow *row) {
  SpoolHead head{};
  size_t got = std::fread(&head, 1, sizeof head, range.spool);
  if (got == 0 && !std::ferror(range.spool))
    return false;
  lost_.resize(got == sizeof head ? head.lost : 0);
  line_.resize(got == sizeof head ? head.length : 0);
  if (got != sizeof head || !readAll(range.spool, lost_.data(), lost_.size() * sizeof(uint16_t)) ||
      !readAll(range.spool, &line_[0], line_.size()))
    return fail("cannot read the temporary file of a range");
  row->line = line_;
  row->lost = &lost_;
  row->unwritable = head.unwritable;
  return true;
}

bool ParallelRead::Next(ParallelRow *row) {
  *row = ParallelRow();
  if (failed_)
    return false;
  if (current_ == 0) {
    if ((row->row = first_.Next()) != nullptr)
      return true;
    if (first_.Failed())
      return fail(first_.Problem());
    current_ = 1;
  }
  while (current_ <= ranges_.size()) {
    Spooled &range = *ranges_[current_ - 1];
    if (!range.replaying) {
      range.thread.join();
      range.replaying = true;
      if (range.spool && (std::fflush(range.spool) != 0 || std::fseek(range.spool, 0, SEEK_SET) != 0))
        return fail("cannot read the temporary file of a range");
    }
    if (range.spool && replay(range, row))
      return true;
    if (failed_)
      return false;
    if (range.failed)
      return fail(range.problem);
    if (range.spool)
      std::fclose(range.spool);
    range.spool = nullptr;
    ++current_;
  }
  return false;
}
