#include "tools/resume_point.h"

#include <cstring>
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
    if (last != std::string::npos && last > 0 && tail->rfind('\n', last - 1) != std::string::npos)
      break;
  }
  *tailStart = start;
  return true;
}

void appendUtf8(uint32_t code, std::string *out) {
  if (code < 0x80) {
    *out += static_cast<char>(code);
  } else if (code < 0x800) {
    *out += static_cast<char>(0xC0 | (code >> 6));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    *out += static_cast<char>(0xE0 | (code >> 12));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (code >> 18));
    *out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

bool hex4(const std::string &s, size_t at, uint32_t *code) {
  if (at + 4 > s.size())
    return false;
  *code = 0;
  for (size_t i = at; i < at + 4; ++i) {
    char c = s[i];
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0)
      return false;
    *code = *code * 16 + static_cast<uint32_t>(digit);
  }
  return true;
}

// A JSON string from s[*at] (the opening quote) on; *at ends behind it.
bool jsonString(const std::string &s, size_t *at, std::string *out) {
  out->clear();
  if (*at >= s.size() || s[*at] != '"')
    return false;
  for (size_t i = *at + 1; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') {
      *at = i + 1;
      return true;
    }
    if (c != '\\') {
      *out += c;
      continue;
    }
    if (++i >= s.size())
      return false;
    static const char kFrom[] = "\"\\/bfnrt", kTo[] = "\"\\/\b\f\n\r\t";
    if (const char *found = s[i] != 'u' ? std::strchr(kFrom, s[i]) : nullptr; found && *found) {
      *out += kTo[found - kFrom];
      continue;
    }
    uint32_t code = 0;
    if (s[i] != 'u' || !hex4(s, i + 1, &code))
      return false;
    i += 4;
    uint32_t low = 0;
    if (code >= 0xD800 && code < 0xDC00 && i + 2 < s.size() && s[i + 1] == '\\' && s[i + 2] == 'u' &&
        hex4(s, i + 3, &low) && low >= 0xDC00 && low < 0xE000) {
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
      i += 6;
    }
    appendUtf8(code, out);
  }
  return false;
}

} // namespace

bool ResumePointParseJson(const std::string &line, std::vector<std::string> *texts, std::vector<bool> *nulls) {
  texts->clear();
  nulls->clear();
  size_t at = 0;
  if (line.empty() || line[at++] != '{')
    return false;
  if (at < line.size() && line[at] == '}')
    return at + 1 == line.size();
  while (true) {
    std::string name, value;
    if (!jsonString(line, &at, &name) || at >= line.size() || line[at++] != ':' || at >= line.size())
      return false;
    bool null = false;
    if (line[at] == '"') {
      if (!jsonString(line, &at, &value))
        return false;
    } else {
      size_t end = line.find_first_of(",}", at);
      if (end == std::string::npos)
        return false;
      value = line.substr(at, end - at);
      null = value == "null";
      if (null)
        value.clear();
      at = end;
    }
    texts->push_back(value);
    nulls->push_back(null);
    if (at >= line.size())
      return false;
    char c = line[at++];
    if (c == '}')
      return at == line.size();
    if (c != ',')
      return false;
  }
}

bool ResumePointParseCsv(const std::string &line, char delimiter, std::vector<std::string> *texts) {
  texts->assign(1, std::string());
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quoted) {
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
  point->keep = tailStart + last + 1;
  size_t begin = last == 0 ? std::string::npos : tail.rfind('\n', last - 1);
  begin = begin == std::string::npos ? 0 : begin + 1;
  point->lastLine = tail.substr(begin, last + 1 - begin);
  std::string line = point->lastLine.substr(0, point->lastLine.size() - 1);
  if (crlf && !line.empty() && line.back() == '\r')
    line.pop_back();
  if (!headerLine.empty() && point->keep == headerLine.size() && tail.compare(0, headerLine.size(), headerLine) == 0)
    return true; // the header alone
  bool parsed = false;
  switch (format) {
  case kRowFormatJsonl:
    parsed = ResumePointParseJson(line, &point->texts, &point->nulls);
    break;
  case kRowFormatCsv:
    parsed = ResumePointParseCsv(line, delimiter[0], &point->texts);
    break;
  case kRowFormatDelimited:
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
  point->nulls.resize(point->texts.size(), false);
  if (!parsed || point->texts.size() != columns) {
    *problem = "the last line of " + path + " is no row of " + std::to_string(columns) +
               " fields in this format (a field holding the delimiter or a line end cannot be told apart)";
    return false;
  }
  point->hasRow = true;
  return true;
}
