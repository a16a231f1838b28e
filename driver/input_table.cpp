#include "driver/input_table.h"

#include "core/allocator.h"
#include "dictionary/conversion.h"
#include "driver/value_text.h"

#include <cstring>
#include <utility>

namespace {

enum class LineResult { kLine, kEnd, kReadFailed, kNoMemory, kTooLong, kNulByte };

// The most characters of a header line, blanks included: far more than the
// names of any structure's fields need.
constexpr size_t kHeaderMost = 65536;

// Reads lines into one buffer that grows as a line needs it, up to the
// limit the caller gives for each line.
class LineReader {
public:
  explicit LineReader(std::FILE *stream) : stream_(stream) {}

  // The next line, without its line feed, in text(); a last line without a
  // line feed counts as a line. At most limit characters are kept: blanks
  // after them are read and dropped, anything else stops the reading there
  // (kTooLong), as a NUL byte anywhere does (kNulByte), so that a line is
  // refused while it is read and never held beyond what it may fill.
  LineResult next(size_t limit) {
    size_t length = 0;
    bool any = false;
    for (;;) {
      int c = std::getc(stream_);
      if (c == EOF) {
        if (std::ferror(stream_))
          return LineResult::kReadFailed;
        return any ? finish(length) : LineResult::kEnd;
      }
      any = true;
      if (c == '\n')
        return finish(length);
      if (c == '\0')
        return LineResult::kNulByte;
      if (length >= limit) {
        if (c == ' ')
          continue;
        return LineResult::kTooLong;
      }
      if (length + 1 >= capacity_ && !grow())
        return LineResult::kNoMemory;
      buffer_[length++] = static_cast<char>(c);
    }
  }

  const char *text() const { return buffer_.get(); }

private:
  LineResult finish(size_t length) {
    if (!buffer_ && !grow())
      return LineResult::kNoMemory;
    buffer_[length] = '\0';
    return LineResult::kLine;
  }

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

// The field a value line fills, for its bound and its messages; null when
// the table has no such field (storing the value then reports it).
const Element *fieldNamed(Table *table, const char *name) {
  return table->structure ? StructureFindElement(table->structure, name) : nullptr;
}

// Stores one value line into the named field of row; 0 after the message
// when the text is not one the field takes whole or the field is unknown.
int storeValue(Table *table, const Element *field, const char *text, uint32_t row, const char *name,
               std::FILE *err) {
  if (field) {
    const ValuePlace place{"table", table->name, name};
    switch (ConversionCheckText(field->type, field->length, text)) {
    case ConversionTextCheck::kTooLong:
      ValueTextReportTooLong(err, place, ConversionTextLimit(field->type, field->length));
      return 0;
    case ConversionTextCheck::kInvalid:
      ValueTextReport(err, place, "is no valid value of its type");
      return 0;
    case ConversionTextCheck::kNoMemory:
      return fail(err, "ERROR: Error initializing input table parameters.\n");
    case ConversionTextCheck::kTaken:
      break;
    }
  }
  if (TableSetFieldText(table, text, row, name) != 1)
    return fail(err, "ERROR: Error initializing input table parameters.\n");
  return 1;
}

// Reads the header and the value lines from stream into table.
int readRows(Table *table, std::FILE *stream, const char *readFile, std::FILE *err) {
  LineReader reader(stream);
  LineResult result = reader.next(kHeaderMost);
  if (result == LineResult::kEnd)
    return 1; // an empty file fills nothing
  if (result == LineResult::kTooLong)
    return fail(err, "ERROR: The header of file %s is too long.\n", readFile);
  if (result == LineResult::kNulByte)
    return fail(err, "ERROR: The header of file %s holds a NUL byte.\n", readFile);
  HeaderNames names;
  if (result == LineResult::kLine && !names.split(reader.text()))
    result = LineResult::kNoMemory;
  uint32_t row = 1;
  size_t column = 0;
  while (result == LineResult::kLine) {
    const char *name = column < names.count() ? names[column] : nullptr;
    const Element *field = name ? fieldNamed(table, name) : nullptr;
    result = reader.next(field ? ValueTextLimit(field->type, field->length) : kHeaderMost);
    if (name && field && (result == LineResult::kTooLong || result == LineResult::kNulByte)) {
      const ValuePlace place{"table", table->name, name};
      if (result == LineResult::kNulByte)
        ValueTextReport(err, place, "holds a NUL byte");
      else
        ValueTextReportTooLong(err, place, ValueTextLimit(field->type, field->length));
      return 0;
    }
    if (result != LineResult::kLine)
      break;
    if (name) {
      if (!storeValue(table, field, reader.text(), row, name, err))
        return 0;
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
  case LineResult::kTooLong:
  case LineResult::kNulByte:
    return fail(err, "ERROR: A line of file %s is too long or holds a NUL byte.\n", readFile);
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
