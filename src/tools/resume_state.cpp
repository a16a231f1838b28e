/*
 * Reads, writes, compares and removes the text record kept beside an output file, and counts the
 * rows among a file's first bytes. ResumeStateWrite puts kFirstLine first, then each of valuesOf's
 * pairs as an escaped name=value line, and replaces the record through ReplacingFile.
 * ResumeStateRead checks kFirstLine, then unescapes each value and hands it to store, which
 * refuses an unknown name or a malformed header or rows value. valuesOf and store must use the
 * same names, or a record written here cannot be read back.
 */
#include "tools/resume_state.h"

#include "core/replacing_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <utility>

namespace {

// A record whose first line is anything else, an empty file included, is refused by
// ResumeStateRead.
constexpr const char *kFirstLine = "vortel-table resume state 1";

std::string escape(const std::string &text) {
  std::string out;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (byte < 0x20 || byte == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    } else
      out += c;
  }
  return out;
}

// The inverse of escape: false for a backslash at the end, an escape other than \\, \n, \r or
// \xNN, or \x without two hex digits after it.
bool unescape(const std::string &text, std::string *out) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      *out += text[i];
      continue;
    }
    if (++i == text.size())
      return false;
    switch (text[i]) {
    case '\\': *out += '\\'; break;
    case 'n': *out += '\n'; break;
    case 'r': *out += '\r'; break;
    case 'x': {
      // i is at the 'x', so both digits must lie before the end: i + 2 < size.
      if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
          !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
        return false;
      long value = std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16);
      *out += static_cast<char>(value);
      // Skips the two digits; the loop's ++i then moves past the second one.
      i += 2;
      break;
    }
    default:
      return false;
    }
  }
  return true;
}

// Each value of a record with its name, in the record's order.
std::vector<std::pair<const char *, std::string>> valuesOf(const ResumeState &s) {
  return {{"table", s.table},         {"fields", s.fields},
          {"where", s.where},         {"format", s.format},
          {"delimiter", s.delimiter}, {"header", s.header ? "yes" : "no"},
          {"line-end", s.lineEnd},    {"code-page", s.codePage},
          {"charset", s.charset},     {"row-limit", s.rowLimit},
          {"rows", std::to_string(s.rows)}, {"last-key", s.lastKey}};
}

// texts and names are parallel arrays, so the order of their entries must match. header takes only
// "yes" or "no", and rows only a non-empty run of decimal digits; strtoull gives ULLONG_MAX for a
// value too large.
bool store(ResumeState *s, const std::string &name, const std::string &value) {
  std::string *texts[] = {&s->table, &s->fields, &s->where, &s->format, &s->delimiter, &s->lineEnd,
                          &s->codePage, &s->charset, &s->rowLimit, &s->lastKey};
  const char *names[] = {"table", "fields", "where", "format", "delimiter", "line-end",
                         "code-page", "charset", "row-limit", "last-key"};
  for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i)
    if (name == names[i]) {
      *texts[i] = value;
      return true;
    }
  if (name == "header" && (value == "yes" || value == "no")) {
    s->header = value == "yes";
    return true;
  }
  if (name == "rows" && !value.empty() && value.find_first_not_of("0123456789") == std::string::npos) {
    s->rows = std::strtoull(value.c_str(), nullptr, 10);
    return true;
  }
  return false;
}

// An empty value is shown as none; any other is escaped and put in quotes, so the message stays on
// one line.
std::string quoted(const std::string &text) { return text.empty() ? "none" : "\"" + escape(text) + "\""; }

} // namespace

std::string ResumeStatePath(const std::string &output) { return output + ".vortel-resume"; }

bool ResumeStateWrite(const std::string &output, const ResumeState &state, std::string *problem) {
  std::string text = std::string(kFirstLine) + "\n";
  for (const auto &[name, value] : valuesOf(state))
    text += std::string(name) + "=" + escape(value) + "\n";
  std::string path = ResumeStatePath(output);
  ReplacingFile file;
  if (!file.Open(path.c_str(), true)) {
    *problem = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  if (std::fwrite(text.data(), 1, text.size(), file.Stream()) != text.size() || !file.Commit()) {
    file.Abandon();
    *problem = "cannot write " + path;
    return false;
  }
  return true;
}

bool ResumeStateRead(const std::string &output, ResumeState *state, bool *found, std::string *problem) {
  *state = ResumeState();
  std::string path = ResumeStatePath(output);
  // A missing record (ENOENT) returns true with *found false; any other failure to open returns
  // false with *problem set.
  std::ifstream file(path, std::ios::binary);
  *found = static_cast<bool>(file);
  if (!*found)
    return errno == ENOENT || (*problem = "cannot read " + path + ": " + std::strerror(errno), false);
  std::string line;
  bool first = true;
  // first stays true until the first line has matched, and it is set back to true at a bad line,
  // so after the loop it marks a refused record. A record holding only the first line is accepted
  // with default values, and a name given twice keeps its later value.
  while (std::getline(file, line)) {
    if (first) {
      first = false;
      if (line == kFirstLine)
        continue;
      break;
    }
    // The name ends at the first '=', and any later '=' belongs to the value, since escape does
    // not escape '='.
    size_t equals = line.find('=');
    std::string value;
    if (equals == std::string::npos || !unescape(line.substr(equals + 1), &value) ||
        !store(state, line.substr(0, equals), value)) {
      first = true;
      break;
    }
  }
  if (first || file.bad()) {
    *problem = path + " is no resume state of vortel-table (remove it to start the file again)";
    return false;
  }
  return true;
}

void ResumeStateRemove(const std::string &output) { std::remove(ResumeStatePath(output).c_str()); }

// Only options are compared, in this order, and the first that differs is reported; rows and
// last-key are left out, since they say where the run stopped.
std::string ResumeStateDifference(const ResumeState &recorded, const ResumeState &now) {
  const struct {
    const char *what;
    std::string then, now;
  } kCompared[] = {
      {"the table (-t)", recorded.table, now.table},
      {"the fields (-f)", recorded.fields, now.fields},
      {"the condition (--where)", recorded.where, now.where},
      {"the format (--format)", recorded.format, now.format},
      {"the delimiter (-D)", recorded.delimiter, now.delimiter},
      {"the header line (--header)", recorded.header ? "yes" : "no", now.header ? "yes" : "no"},
      {"the line end (--line-end)", recorded.lineEnd, now.lineEnd},
      {"the system's code page", recorded.codePage, now.codePage},
      {"the locale's character set", recorded.charset, now.charset},
      {"the row limit (-n)", recorded.rowLimit, now.rowLimit},
  };
  for (const auto &compared : kCompared)
    if (compared.then != compared.now)
      return std::string(compared.what) + " was " + quoted(compared.then) + ", now " + quoted(compared.now);
  return std::string();
}

// Reads the first bytes in 64 KiB pieces and returns -1 when the file is shorter than bytes. For
// CSV every quote flips quoted, so a doubled quote leaves it as it was and an LF inside quotes is
// not counted. Example: a header "A;B\n" and two rows give 3 LFs, and start equals the header, so
// 2 is returned.
int64_t ResumeStateCountRows(const std::string &path, uint64_t bytes, RowFormat format,
                             const std::string &headerLine) {
  std::ifstream file(path, std::ios::binary);
  if (!file)
    return -1;
  int64_t lines = 0;
  bool quoted = false, startsWithHeader = false;
  std::string start;
  char buffer[1 << 16];
  uint64_t left = bytes;
  while (left > 0) {
    auto want = static_cast<std::streamsize>(std::min<uint64_t>(sizeof buffer, left));
    file.read(buffer, want);
    std::streamsize got = file.gcount();
    if (got <= 0)
      return -1;
    // Collects the file's first headerLine.size() bytes, even when they span pieces, to compare
    // with the header.
    if (start.size() < headerLine.size())
      start.append(buffer, static_cast<size_t>(std::min<std::streamsize>(got, static_cast<std::streamsize>(headerLine.size() - start.size()))));
    for (std::streamsize i = 0; i < got; ++i) {
      if (format == kRowFormatCsv && buffer[i] == '"')
        quoted = !quoted;
      else if (buffer[i] == '\n' && !quoted)
        ++lines;
    }
    left -= static_cast<uint64_t>(got);
  }
  startsWithHeader = !headerLine.empty() && start == headerLine;
  return lines - (startsWithHeader ? 1 : 0);
}
