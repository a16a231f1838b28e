/*
 * Finds where a half-written output file can go on. Only the file's tail is read, backwards in 64
 * KiB chunks, until the last whole line is in hand; the offset just after its line end is what to
 * keep, and that line is parsed back into its column texts in the file's row format. A missing
 * file is no error and gives an empty point; a file with no line end, or holding only the header,
 * gives a point with no row. A last line that does not parse, or has the wrong number of fields,
 * is refused.
 */
#include "tools/resume_point.h"

#include "core/json.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

constexpr size_t kChunk = 1 << 16;

// Reads the bytes [from, from + size) of file.
bool readAt(std::ifstream &file, uint64_t from, size_t size, std::string *bytes) {
  bytes->assign(size, '\0');
  file.seekg(static_cast<std::streamoff>(from));
  file.read(&(*bytes)[0], static_cast<std::streamsize>(size));
  // A short read leaves the stream failed, so the call reports false.
  return static_cast<bool>(file);
}

// The file's tail from the line end before its last whole line: reads
// backwards in chunks until two line ends (or the start) are in hand.
// *tailStart is the tail's offset in the file.
bool readTail(std::ifstream &file, uint64_t size, std::string *tail, uint64_t *tailStart) {
  tail->clear();
  uint64_t start = size;
  while (start > 0) {
    size_t step = static_cast<size_t>(std::min<uint64_t>(kChunk, start));
    start -= step;
    std::string chunk;
    if (!readAt(file, start, step, &chunk))
      return false;
    *tail = chunk + *tail;
    size_t last = tail->rfind('\n');
    // Stops once a line end sits before the last one: for the tail "a\nb\n", last is 3 and another
    // line end is found at 1. With a single line the loop reads back to the file's start.
    if (last != std::string::npos && last > 0 && tail->rfind('\n', last - 1) != std::string::npos)
      break;
  }
  *tailStart = start;
  return true;
}

} // namespace

bool ResumePointParseJson(const std::string &line, std::vector<std::string> *texts, std::vector<bool> *nulls) {
  texts->clear();
  nulls->clear();
  // The rows vortel-table writes are objects from the first byte to the last.
  if (line.empty() || line.front() != '{' || line.back() != '}')
    return false;
  JsonValue root;
  std::string problem;
  if (!JsonParse(line, &root, &problem) || root.kind != JsonKind::kObject)
    return false;
  for (const JsonValue &value : root.items) {
    if (value.kind == JsonKind::kArray || value.kind == JsonKind::kObject)
      return false;
    // A null keeps the parser's text and is marked in nulls; objects and arrays inside the row are
    // refused.
    bool null = value.kind == JsonKind::kNull;
    texts->push_back(value.kind == JsonKind::kTrue    ? "true"
                     : value.kind == JsonKind::kFalse ? "false"
                                                      : value.text);
    nulls->push_back(null);
  }
  return true;
}

bool ResumePointParseCsv(const std::string &line, char delimiter, std::vector<std::string> *texts) {
  texts->assign(1, std::string());
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quoted) {
      // Inside quotes a doubled quote is one quote: a,"b""c", gives a, b"c and an empty field.
      // False when the line ends inside quotes.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        texts->back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        texts->back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == delimiter) {
      texts->emplace_back();
    } else {
      texts->back() += c;
    }
  }
  return !quoted;
}

bool ResumePointRead(const std::string &path, RowFormat format, const std::string &delimiter, bool crlf,
                     const std::string &headerLine, size_t columns, ResumePoint *point, std::string *problem) {
  *point = ResumePoint();
  std::error_code error;
  uint64_t size = std::filesystem::file_size(path, error);
  if (error) {
    // No file: exists stays false and the run starts from nothing.
    if (error == std::errc::no_such_file_or_directory)
      return true;
    *problem = "cannot read " + path + ": " + error.message();
    return false;
  }
  point->exists = true;
  std::ifstream file(path, std::ios::binary);
  std::string tail;
  uint64_t tailStart = 0;
  if (!file || !readTail(file, size, &tail, &tailStart)) {
    *problem = "cannot read " + path;
    return false;
  }
  size_t last = tail.rfind('\n');
  if (last == std::string::npos)
    return true; // no whole line: everything is cut off
  // Bytes after the last line end belong to a cut-off row and are dropped.
  point->keep = tailStart + last + 1;
  size_t begin = last == 0 ? std::string::npos : tail.rfind('\n', last - 1);
  // The line begins after the line end before it, or at the tail's start, which the loop in
  // readTail leaves at the file's start when there is no earlier line end.
  begin = begin == std::string::npos ? 0 : begin + 1;
  point->lastLine = tail.substr(begin, last + 1 - begin);
  std::string line = point->lastLine.substr(0, point->lastLine.size() - 1);
  if (crlf && !line.empty() && line.back() == '\r')
    line.pop_back();
  // keep equals the header's length only when the header is the single whole line.
  if (!headerLine.empty() && point->keep == headerLine.size() && tail.compare(0, headerLine.size(), headerLine) == 0)
    return true; // the header alone
  bool parsed = false;
  switch (format) {
  case kRowFormatJsonl:
    parsed = ResumePointParseJson(line, &point->texts, &point->nulls);
    break;
  case kRowFormatCsv:
    // CSV uses only the first character of the delimiter.
    parsed = ResumePointParseCsv(line, delimiter[0], &point->texts);
    break;
  case kRowFormatDelimited:
    // Splits at each occurrence of the whole delimiter: "a|b|" with "|" gives a, b and an empty
    // third field.
    for (size_t at = 0;;) {
      size_t next = line.find(delimiter, at);
      point->texts.push_back(line.substr(at, next == std::string::npos ? std::string::npos : next - at));
      if (next == std::string::npos)
        break;
      at = next + delimiter.size();
    }
    parsed = true;
    break;
  }
  // CSV and delimited rows carry no nulls, so every field is marked as not null.
  point->nulls.resize(point->texts.size(), false);
  if (!parsed || point->texts.size() != columns) {
    *problem = "the last line of " + path + " is no row of " + std::to_string(columns) +
               " fields in this format (a field holding the delimiter or a line end cannot be told apart)";
    return false;
  }
  point->hasRow = true;
  return true;
}
