#include "driver/input_table.h"

#include "core/allocator.h"

#include <cstring>
#include <utility>

namespace {

enum class LineResult { kLine, kEnd, kReadFailed, kNoMemory };

// Reads lines of any length into one buffer that grows as needed.
class LineReader {
public:
  explicit LineReader(std::FILE *stream) : stream_(stream) {}

  // The next line, without its line feed, in text(); a last line without a
  // line feed counts as a line.
  LineResult next() {
    size_t length = 0;
    for (;;) {
      if (length + 1 >= capacity_ && !grow())
        return LineResult::kNoMemory;
      int c = std::getc(stream_);
      if (c == EOF) {
        if (std::ferror(stream_))
          return LineResult::kReadFailed;
        buffer_[length] = '\0';
        return length > 0 ? LineResult::kLine : LineResult::kEnd;
      }
      if (c == '\n') {
        buffer_[length] = '\0';
        return LineResult::kLine;
      }
      buffer_[length++] = static_cast<char>(c);
    }
  }

  const char *text() const { return buffer_.get(); }

private:
  bool grow() {
    size_t capacity = capacity_ ? capacity_ * 2 : 256;
    AllocatorPtr<char[]> buffer(static_cast<char *>(AllocatorAlloc(capacity)));
    if (!buffer)
      return false;
    if (buffer_)
      std::memcpy(buffer.get(), buffer_.get(), capacity_);
    buffer_ = std::move(buffer);
    capacity_ = capacity;
    return true;
  }

  std::FILE *stream_;
  AllocatorPtr<char[]> buffer_;
  size_t capacity_ = 0;
};

// The header's field names: a copy of the line cut at its blanks, and one
// pointer to each name, in header order.
class HeaderNames {
public:
  // false when memory runs out.
  bool split(const char *header) {
    line_.reset(AllocatorDuplicate(header));
    if (!line_)
      return false;
    char *line = line_.get();
    for (const char *c = line; *c; ++c)
      if (*c != ' ' && (c == line || c[-1] == ' '))
        ++count_;
    if (count_ == 0)
      return true;
    names_.reset(static_cast<char **>(AllocatorAlloc(count_ * sizeof(char *))));
    if (!names_)
      return false;
    size_t index = 0;
    for (char *c = line; *c; ++c) {
      if (*c == ' ') {
        *c = '\0';
      } else if (c == line || c[-1] == '\0') {
        names_[index++] = c;
      }
    }
    return true;
  }

  size_t count() const { return count_; }
  const char *operator[](size_t index) const { return names_[index]; }

private:
  AllocatorText line_;
  AllocatorPtr<char *[]> names_;
  size_t count_ = 0;
};

int fail(std::FILE *err, const char *format, const char *name = "") {
  std::fprintf(err, format, name);
  return 0;
}

// Reads the header and the value lines from stream into table.
int readRows(Table *table, std::FILE *stream, const char *readFile, std::FILE *err) {
  LineReader reader(stream);
  LineResult result = reader.next();
  if (result == LineResult::kEnd)
    return 1; // an empty file fills nothing
  HeaderNames names;
  if (result == LineResult::kLine && !names.split(reader.text()))
    result = LineResult::kNoMemory;
  uint32_t row = 1;
  size_t column = 0;
  while (result == LineResult::kLine) {
    result = reader.next();
    if (result != LineResult::kLine)
      break;
    if (column < names.count()) {
      if (TableSetFieldText(table, reader.text(), row, names[column]) != 1)
        return fail(err, "ERROR: Error initializing input table parameters.\n");
      ++column;
    }
    if (column == names.count()) {
      column = 0;
      ++row;
    }
  }
  switch (result) {
  case LineResult::kReadFailed:
    return fail(err, "ERROR: Cannot read file %s.\n", readFile);
  case LineResult::kNoMemory:
    return fail(err, "No memory.\n");
  default:
    return 1;
  }
}

} // namespace

int InputTableRead(Table *table, const char *readFile, std::FILE *standardInput, std::FILE *err) {
  if (readFile[0] == '-')
    return readRows(table, standardInput, readFile, err);
  std::FILE *stream = std::fopen(readFile, "r");
  if (!stream)
    return fail(err, "ERROR: Cannot open file %s.\n", readFile);
  int read = readRows(table, stream, readFile, err);
  std::fclose(stream);
  return read;
}
