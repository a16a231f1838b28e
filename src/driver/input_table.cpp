#include "driver/input_table.h"

#include "core/allocator.h"
#include "driver/value_check.h"

#include <cstring>
#include <utility>

namespace {

enum class LineResult { kLine, kEnd, kReadFailed, kNoMemory, kTooLong, kNulByte, kBeyondMost };

// The most characters of a header line, blanks included: far more than the
// names of any structure's fields need.
constexpr size_t kHeaderMost = 65536;

// Reads lines into one buffer that grows as a line needs it, up to the
// limit the caller gives for each line.
class LineReader {
public:
  explicit LineReader(std::FILE *stream) : stream_(stream) {}

  // The next line, without its line end (a line feed, or a carriage return
  // and a line feed, as a file written on Windows ends its lines), in
  // text(); a last line without a line end counts as a line. At most limit
  // characters are kept: blanks after them are read and dropped, anything
  // else stops the reading there (kTooLong), as a NUL byte anywhere does
  // (kNulByte), and so does the byte after kInputTableLineMost (kBeyondMost),
  // so that a line is refused while it is read and never held, or read on,
  // beyond what it may fill.
  LineResult next(size_t limit) {
    size_t length = 0;
    size_t read = 0;
    bool any = false;
    for (;;) {
      int c = std::getc(stream_);
      if (c == EOF) {
        if (std::ferror(stream_))
          return LineResult::kReadFailed;
        return any ? finish(length) : LineResult::kEnd;
      }
      any = true;
      if (c == '\n' || (c == '\r' && lineFeedFollows()))
        return finish(length);
      if (c == '\0')
        return LineResult::kNulByte;
      if (++read > kInputTableLineMost)
        return LineResult::kBeyondMost;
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
  // After a carriage return: takes the line feed that follows it, if one
  // does; otherwise the carriage return belongs to the line.
  bool lineFeedFollows() {
    int after = std::getc(stream_);
    if (after == '\n')
      return true;
    if (after != EOF)
      std::ungetc(after, stream_);
    return false;
  }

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

// The fields the header names, found once when it is read, and one buffer
// wide enough for the bytes of any of them.
class HeaderFields {
public:
  // false after the message: a name the table lacks, or no memory.
  bool find(Table *table, const HeaderNames &names, const char *readFile, std::FILE *err) {
    fields_.reset(static_cast<const Element **>(AllocatorAlloc((names.count() + 1) * sizeof(Element *))));
    if (!fields_)
      return fail(err, "No memory.\n");
    uint32_t widest = 1;
    for (size_t i = 0; i < names.count(); ++i) {
      fields_[i] = table->structure ? StructureFindElement(table->structure, names[i]) : nullptr;
      if (!fields_[i]) {
        std::fprintf(err, "ERROR: The header of file %s names %s, which is no field of table %s.\n",
                     readFile, names[i], table->name);
        return false;
      }
      widest = fields_[i]->length > widest ? fields_[i]->length : widest;
    }
    bytes_.reset(static_cast<unsigned char *>(AllocatorAlloc(widest)));
    return bytes_ ? true : fail(err, "No memory.\n");
  }

  const Element *operator[](size_t index) const { return fields_[index]; }
  unsigned char *bytes() const { return bytes_.get(); }

private:
  AllocatorPtr<const Element *[]> fields_;
  AllocatorPtr<unsigned char[]> bytes_;
};

int lineBeyondMost(std::FILE *err, const char *readFile) {
  std::fprintf(err, "ERROR: A line of file %s is longer than %lu bytes.\n", readFile,
               static_cast<unsigned long>(kInputTableLineMost));
  return 0;
}

// A field of a table row: a type without an initial byte of its own starts
// blank, as a new row's fields do.
ValueField valueField(const Element *field) {
  return ValueField{field->type, field->length, field->decimals, ' '};
}

// The limit of a value line for field: what its check can take.
size_t lineLimit(const Element *field) {
  return static_cast<size_t>(ValueCheckByteLimit(valueField(field)));
}

// Reads the header and the value lines from stream into table.
int readRows(Table *table, std::FILE *stream, const char *readFile, const ValueInput &input) {
  std::FILE *err = input.err;
  LineReader reader(stream);
  LineResult result = reader.next(kHeaderMost);
  if (result == LineResult::kEnd)
    return 1; // an empty file fills nothing
  if (result == LineResult::kTooLong) {
    std::fprintf(err, "ERROR: The header of file %s is longer than %lu characters.\n", readFile,
                 static_cast<unsigned long>(kHeaderMost));
    return 0;
  }
  if (result == LineResult::kBeyondMost)
    return lineBeyondMost(err, readFile);
  if (result == LineResult::kNulByte)
    return fail(err, "ERROR: The header of file %s holds a NUL byte.\n", readFile);
  HeaderNames names;
  HeaderFields fields;
  if (result == LineResult::kLine) {
    if (!names.split(reader.text()))
      return fail(err, "No memory.\n");
    if (!fields.find(table, names, readFile, err))
      return 0;
  }
  uint32_t row = 1;
  size_t column = 0;
  while (result == LineResult::kLine) {
    const Element *field = column < names.count() ? fields[column] : nullptr;
    result = reader.next(field ? lineLimit(field) : kHeaderMost);
    if (field && (result == LineResult::kTooLong || result == LineResult::kNulByte)) {
      const ValuePlace place{"table", table->name, field->name};
      if (result == LineResult::kNulByte)
        ValueCheckReport(err, place, "holds a NUL byte");
      else
        ValueCheckReportTooLong(err, place, valueField(field));
      return 0;
    }
    if (result != LineResult::kLine)
      break;
    if (names.count() == 0)
      return fail(err, "ERROR: The header of file %s names no field, yet value lines follow.\n",
                  readFile);
    if (field) {
      if (!InputTableStoreValue(table, field, fields.bytes(), reader.text(), row, input))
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
  case LineResult::kBeyondMost:
    return lineBeyondMost(err, readFile);
  case LineResult::kTooLong:
  case LineResult::kNulByte:
    return fail(err, "ERROR: A line of file %s is too long or holds a NUL byte.\n", readFile);
  default:
    break;
  }
  // A row cut short would reach R/3 with its last fields blank.
  if (column != 0) {
    std::fprintf(err, "ERROR: File %s ends within row %lu of table %s: no value for field %s.\n",
                 readFile, static_cast<unsigned long>(row), table->name, fields[column]->name);
    return 0;
  }
  return 1;
}

} // namespace

int InputTableRead(Table *table, const char *readFile, std::FILE *standardInput,
                   const ValueInput &input) {
  if (readFile[0] == '-')
    return readRows(table, standardInput, readFile, input);
  std::FILE *stream = std::fopen(readFile, "r");
  if (!stream)
    return fail(input.err, "ERROR: Cannot open file %s.\n", readFile);
  int read = readRows(table, stream, readFile, input);
  std::fclose(stream);
  return read;
}

int InputTableStoreValue(Table *table, const Element *field, unsigned char *bytes, const char *text,
                         uint32_t row, const ValueInput &input) {
  const ValuePlace place{"table", table->name, field->name};
  if (!ValueCheckConvert(input, place, valueField(field), text, bytes))
    return 0;
  if (TableSetFieldBytes(table, bytes, row, field->name) != 1)
    return fail(input.err, "ERROR: Error initializing input table parameters.\n");
  return 1;
}
