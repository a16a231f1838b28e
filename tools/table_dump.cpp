#include "tools/table_dump.h"

#include "core/allocator.h"
#include "core/charset.h"
#include "core/error.h"
#include "core/replacing_file.h"
#include "core/string.h"
#include "extract/data_table.h"
#include "session/session.h"
#include "tools/row_writer.h"
#include "tools/terminal.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

const char kTableDumpHelpText[] =
    "Usage: vortel-table -c CONNECTION -t TABLE [-f FIELD,FIELD,...] [--where CONDITION]\n"
    "                    [-D DELIMITER] [-o FILE] [-n MAXROWS] [--header] [--budget BYTES]\n"
    "                    [--format delimited|csv|jsonl] [--line-end lf|crlf]\n"
    "\n"
    "Writes the rows of an R/3 database table, read with RFC_READ_TABLE, one line\n"
    "per row in the table's key order: the fields' texts joined by the delimiter\n"
    "(the default), RFC 4180 CSV (--format csv) or a JSON object (--format jsonl).\n"
    "\n"
    "  -c, --connection CONNECTION  connection parameters, ID=value words as for vortel\n"
    "  -t, --table TABLE            the database table (SBOOK, SCARR, ...)\n"
    "  -f, --fields LIST            the fields to read, separated by commas, in the\n"
    "                               order wanted; every field of the table without it\n"
    "      --where CONDITION        an R/3 WHERE condition, e.g. \"CARRID = 'LH'\"; it\n"
    "                               is sent in lines of at most 72 characters, split\n"
    "                               between words (a word or quoted literal longer\n"
    "                               than 72 characters is refused)\n"
    "  -D, --delimiter TEXT         put between the fields (default |)\n"
    "  -o, --output FILE            write to FILE instead of standard output (- for it)\n"
    "  -n, --max-rows N             stop after N rows\n"
    "      --header                 a first line with the field names\n"
    "      --budget BYTES           bytes per fetch (default 100000): rows per call are\n"
    "                               BYTES divided by the row width\n"
    "      --format FORMAT          delimited (the default): texts as they are; csv:\n"
    "                               RFC 4180, delimiter , unless -D gives one\n"
    "                               character, a field holding the delimiter, a quote,\n"
    "                               CR or LF in quotes with its quotes doubled; jsonl:\n"
    "                               one JSON object per row, field names as keys,\n"
    "                               texts as strings in UTF-8 (-D and --header\n"
    "                               change nothing)\n"
    "      --line-end ENDING        lf (the default) or crlf after each line\n"
    "  -h, --help                   this text\n"
    "\n"
    "Fields are written as R/3's RFC_READ_TABLE writes them as text, without\n"
    "the blanks around them: numbers with their decimals and a trailing minus,\n"
    "dates as YYYYMMDD, times as HHMMSS, raw bytes as hexadecimal digits, each\n"
    "cut to its column as R/3 cuts it. Texts keep the system's code page.\n"
    "In the delimited format texts are not quoted: a delimiter or line end\n"
    "inside a field is written as it is (use csv or jsonl for data tools);\n"
    "csv keeps the code page too, jsonl converts texts from it (ISO-8859-1)\n"
    "to UTF-8. Rows of 512 bytes or wider are read in pieces and joined.\n"
    "\n"
    "Progress (rows, rows per second) goes to the standard error stream when\n"
    "it is a terminal and the extraction takes more than a moment.\n"
    "\n"
    "Exit codes: 0 every row was written; 1 nothing was extracted (logon,\n"
    "unknown table or field, invalid condition, not authorised: the message\n"
    "says which, or an output file that cannot be created); 2 stopped part-way\n"
    "(the output holds only whole rows, and the message says how many), or the\n"
    "output file could not be written whole (it is left as it was).\n";

namespace {

// ---------------------------------------------------------------------------
// Option scan: one table entry per option, each with its handler.

// A decimal number from 1 to max, or nothing.
std::optional<uint32_t> positiveNumber(const char *text, uint32_t max) {
  if (!*text || std::strspn(text, "0123456789") != std::strlen(text) || std::strlen(text) > 10)
    return std::nullopt;
  unsigned long long value = std::strtoull(text, nullptr, 10);
  if (value == 0 || value > max)
    return std::nullopt;
  return static_cast<uint32_t>(value);
}

// text with a..z raised to A..Z by the shared string helper; nothing when
// memory is exhausted.
std::optional<std::string> upper(std::string_view text) {
  char *raised = StringUpperCopy(std::string(text).c_str());
  if (!raised)
    return std::nullopt;
  std::string copy(raised);
  AllocatorFree(raised);
  return copy;
}

std::string_view trimmed(std::string_view text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos)
    return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

const char *setConnection(TableDumpSettings &settings, const char *value) {
  settings.connection = value;
  return nullptr;
}

const char *setTable(TableDumpSettings &settings, const char *value) {
  settings.table = std::string(trimmed(value));
  return settings.table.empty() ? "-t needs a table name" : nullptr;
}

// R/3 field names are upper case; a name given twice would be read once.
const char *setFields(TableDumpSettings &settings, const char *value) {
  settings.fields.clear();
  std::string_view rest(value);
  while (true) {
    size_t comma = rest.find(',');
    std::optional<std::string> raised = upper(trimmed(rest.substr(0, comma)));
    if (!raised)
      return "no memory";
    std::string name = *raised;
    if (name.empty())
      return "-f has an empty field name";
    for (const std::string &seen : settings.fields)
      if (seen == name)
        return "-f names a field twice";
    settings.fields.push_back(name);
    if (comma == std::string_view::npos)
      return nullptr;
    rest.remove_prefix(comma + 1);
  }
}

const char *setWhere(TableDumpSettings &settings, const char *value) {
  settings.where = value;
  return nullptr;
}

const char *setDelimiter(TableDumpSettings &settings, const char *value) {
  settings.delimiter = value;
  return settings.delimiter.empty() ? "-D needs at least one character" : nullptr;
}

const char *setOutput(TableDumpSettings &settings, const char *value) {
  settings.output = value;
  return settings.output.empty() ? "-o needs a file name" : nullptr;
}

const char *setMaxRows(TableDumpSettings &settings, const char *value) {
  settings.maxRows = positiveNumber(value, UINT32_MAX);
  return settings.maxRows ? nullptr : "-n takes a number of rows from 1 to 4294967295";
}

const char *setHeader(TableDumpSettings &settings, const char *) {
  settings.header = true;
  return nullptr;
}

const char *setBudget(TableDumpSettings &settings, const char *value) {
  std::optional<uint32_t> budget = positiveNumber(value, UINT32_MAX);
  settings.budget = budget.value_or(0);
  return budget ? nullptr : "--budget takes a number of bytes from 1 to 4294967295";
}

const char *setFormat(TableDumpSettings &settings, const char *value) {
  return RowFormatFromName(value, &settings.format) ? nullptr : "--format takes delimited, csv or jsonl";
}

const char *setLineEnd(TableDumpSettings &settings, const char *value) {
  std::string_view ending(value);
  settings.crlf = ending == "crlf";
  return settings.crlf || ending == "lf" ? nullptr : "--line-end takes lf or crlf";
}

// What the options say together: CSV's own default delimiter, and one it
// can use. Gives the problem text, or null.
const char *settleFormat(TableDumpSettings &settings, bool delimiterGiven) {
  if (settings.format == kRowFormatCsv && !delimiterGiven)
    settings.delimiter = ",";
  return RowFormatDelimiterProblem(settings.format, settings.delimiter);
}

} // namespace

const TableDumpOption kTableDumpOptions[] = {
    {'c', "connection", true, setConnection}, {'t', "table", true, setTable},
    {'f', "fields", true, setFields},         {'\0', "where", true, setWhere},
    {'D', "delimiter", true, setDelimiter},   {'o', "output", true, setOutput},
    {'n', "max-rows", true, setMaxRows},      {'\0', "header", false, setHeader},
    {'\0', "budget", true, setBudget},        {'\0', "format", true, setFormat},
    {'\0', "line-end", true, setLineEnd},     {'h', "help", false, nullptr},
};
const size_t kTableDumpOptionCount = sizeof kTableDumpOptions / sizeof kTableDumpOptions[0];

namespace {

using OptionEntry = TableDumpOption;

const OptionEntry *findOption(std::string_view word, std::string_view *inlineValue, bool *hasInline) {
  *hasInline = false;
  if (word.size() > 2 && word.substr(0, 2) == "--") {
    std::string_view name = word.substr(2);
    size_t equals = name.find('=');
    if (equals != std::string_view::npos) {
      *inlineValue = name.substr(equals + 1);
      *hasInline = true;
      name = name.substr(0, equals);
    }
    for (const OptionEntry &entry : kTableDumpOptions)
      if (name == entry.name)
        return &entry;
    return nullptr;
  }
  if (word.size() < 2 || word[0] != '-')
    return nullptr;
  for (const OptionEntry &entry : kTableDumpOptions)
    if (entry.letter != '\0' && entry.letter == word[1]) {
      if (word.size() > 2) {
        *inlineValue = word.substr(2);
        *hasInline = true;
      }
      return &entry;
    }
  return nullptr;
}

// Says that word is neither an option nor an option's value, without its
// text after an "=" or, for a word that is no option, any of it: a
// connection string given without quotes leaves words such as PASSWD=...
// behind, and a password must never reach a message.
void refuseUnknown(std::string_view word, std::FILE *err) {
  if (word.size() > 1 && word[0] == '-') {
    std::string_view name = word.substr(0, word.find('='));
    std::fprintf(err, "vortel-table: unknown option %.*s (see vortel-table --help)\n",
                 static_cast<int>(name.size()), name.data());
    return;
  }
  std::fputs("vortel-table: a stray word that is no option (not shown, as it may hold a password: put "
             "the connection parameters in quotes after -c; see vortel-table --help)\n",
             err);
}

} // namespace

TableDumpOutcome TableDumpScan(int argc, char *const argv[], TableDumpSettings *out, std::FILE *err) {
  *out = TableDumpSettings{};
  TableDumpSettings &settings = *out;
  bool delimiterGiven = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view inlineValue;
    bool hasInline = false;
    const OptionEntry *entry = findOption(argv[i], &inlineValue, &hasInline);
    if (!entry) {
      refuseUnknown(argv[i], err);
      return kTableDumpScanRefused;
    }
    if (!entry->handler)
      return kTableDumpScanHelp;
    std::string value;
    char *source = nullptr; // the value's text in argv
    if (entry->needsValue) {
      if (hasInline) {
        value = std::string(inlineValue);
        source = argv[i] + (inlineValue.data() - argv[i]);
      } else if (i + 1 < argc) {
        source = argv[++i];
        value = source;
      } else {
        std::fprintf(err, "vortel-table: %s needs a value\n", argv[i]);
        return kTableDumpScanRefused;
      }
    } else if (hasInline) {
      std::string name(std::string_view(argv[i]).substr(0, std::string_view(argv[i]).find('=')));
      std::fprintf(err, "vortel-table: %s takes no value\n", name.c_str());
      return kTableDumpScanRefused;
    }
    const char *problem = entry->handler(settings, value.c_str());
    // The connection string may hold a password: once copied into the
    // settings, the command line's text of it and the working copy are
    // overwritten, so that the process's argument list (ps,
    // /proc/<pid>/cmdline) shows it no longer.
    if (entry->handler == setConnection) {
      StringWipe(source, std::strlen(source));
      StringWipe(value.data(), value.size());
    }
    if (problem) {
      std::fprintf(err, "vortel-table: %s\n", problem);
      return kTableDumpScanRefused;
    }
    delimiterGiven |= entry->handler == setDelimiter;
  }
  if (const char *problem = settleFormat(settings, delimiterGiven)) {
    std::fprintf(err, "vortel-table: %s\n", problem);
    return kTableDumpScanRefused;
  }
  const char *missing = settings.connection.empty() ? "-c CONNECTION is required"
                        : settings.table.empty()    ? "-t TABLE is required"
                                                    : nullptr;
  if (missing) {
    std::fprintf(err, "vortel-table: %s (see vortel-table --help)\n", missing);
    return kTableDumpScanRefused;
  }
  return kTableDumpScanRun;
}

namespace {

// ---------------------------------------------------------------------------
// Messages.

// The session's message ("KEY\ntext") on one line.
std::string remoteText(const Session *session) {
  std::string text(session->message);
  for (char &c : text)
    if (c == '\n' || c == '\r')
      c = ' ';
  return text.empty() ? std::string("no reason given") : text;
}

// What went wrong in words, from R/3's exception key at the start of the
// session's message.
std::string remoteReason(const Session *session, const TableDumpSettings &settings) {
  struct Known {
    const char *key;
    const char *what;
  };
  static constexpr Known kKnown[] = {
      {"TABLE_NOT_AVAILABLE", "unknown table"},
      {"TABLE_WITHOUT_DATA", "a structure without rows"},
      {"FIELD_NOT_VALID", "unknown field"},
      {"OPTION_NOT_VALID", "invalid condition"},
      {"NOT_AUTHORIZED", "not authorised"},
      {"DATA_BUFFER_EXCEEDED", "rows too wide for RFC_READ_TABLE"},
  };
  std::string tableName = upper(settings.table).value_or(settings.table);
  std::string_view message(session->message);
  std::string_view key = message.substr(0, message.find('\n'));
  for (const Known &known : kKnown)
    if (key == known.key)
      return std::string(known.what) + " (table " + tableName + "): " + remoteText(session);
  return "RFC_READ_TABLE failed (table " + tableName + "): " + remoteText(session);
}

// ---------------------------------------------------------------------------
// Output: whole rows only. Lines gather in a buffer that holds whole lines
// and goes out with one write; what has gone out without error is counted.
// A file is written beside its name and put in place when the run ends
// (ReplacingFile): a failed write removes it and leaves an older file of
// that name as it was, and nothing more is written.

class Output {
public:
  // standardOutput: what "-" (or no name) writes to.
  explicit Output(std::FILE *standardOutput) : standardOutput_(standardOutput) {}
  Output(const Output &) = delete;
  Output &operator=(const Output &) = delete;
  // Opens the file, or takes standard output for "-" (or no name); false
  // with *problem set.
  bool open(const std::string &path, std::string *problem) {
    path_ = path;
    if (path.empty() || path == "-") {
      stream_ = standardOutput_;
      return true;
    }
    if (!file_.Open(path.c_str(), true)) {
      *problem = "cannot write " + path + ": " + std::strerror(errno);
      return false;
    }
    stream_ = file_.Stream();
    return true;
  }
  // Where the next line goes; endRow after each row's line.
  std::string &buffer() { return buffer_; }
  void endRow() { ++pendingRows_; }
  // Writes the buffered lines once they fill a block, or now with force.
  bool flush(bool force) {
    if (failed_)
      return false;
    if (!stream_)
      return buffer_.empty();
    if (buffer_.size() < kBlock && !force)
      return true;
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), stream_) != buffer_.size() || std::fflush(stream_) != 0) {
      fail();
      return false;
    }
    writtenRows_ += pendingRows_;
    pendingRows_ = 0;
    buffer_.clear();
    return true;
  }
  // Writes what is buffered and puts a file in its place; false when that
  // failed (the file then stays as it was).
  bool finish() {
    if (!flush(true))
      return false;
    if (stream_ == standardOutput_ || !stream_)
      return true;
    stream_ = nullptr;
    if (file_.Commit())
      return true;
    failed_ = true;
    return false;
  }
  // Drops the lines not yet written, the last of which may be half built.
  void discardPending() {
    buffer_.clear();
    pendingRows_ = 0;
  }
  // Leaves an older file as it was: nothing of this run takes its place.
  void abandon() {
    if (stream_ != standardOutput_)
      stream_ = nullptr;
    file_.Abandon();
  }
  uint64_t writtenRows() const { return writtenRows_; }
  bool failed() const { return failed_; }
  // Whether the output failed as a file, which then holds none of the rows.
  bool fileFailed() const { return failed_ && !path_.empty() && path_ != "-"; }
  std::string failure() const {
    if (!fileFailed())
      return "cannot write to standard output (the last row written may be cut)";
    return "cannot write " + path_ + " (it is left as it was)";
  }

private:
  static constexpr size_t kBlock = 1 << 16;
  // A file is abandoned whole; standard output cannot be taken back.
  void fail() {
    failed_ = true;
    buffer_.clear();
    pendingRows_ = 0;
    if (stream_ == standardOutput_)
      return;
    stream_ = nullptr;
    file_.Abandon();
  }
  std::FILE *standardOutput_;
  std::FILE *stream_ = nullptr;
  ReplacingFile file_;
  std::string path_;
  std::string buffer_;
  uint64_t pendingRows_ = 0;
  uint64_t writtenRows_ = 0;
  bool failed_ = false;
};

// ---------------------------------------------------------------------------
// Progress on a terminal: after the first second, twice a second.

class Progress {
public:
  explicit Progress(std::FILE *err)
      : err_(err), active_(TerminalIsInteractive(err) != 0), start_(Clock::now()), next_(start_ + kDelay) {}
  void update(uint64_t rows) {
    if (!active_ || (rows & 0x3FF) != 0)
      return;
    Clock::time_point now = Clock::now();
    if (now < next_)
      return;
    show(rows, now);
    next_ = now + kInterval;
  }
  void finish(uint64_t rows) {
    if (!shown_)
      return;
    show(rows, Clock::now());
    std::fputc('\n', err_);
  }

private:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kDelay{1000};
  static constexpr std::chrono::milliseconds kInterval{500};
  void show(uint64_t rows, Clock::time_point now) {
    double seconds = std::chrono::duration<double>(now - start_).count();
    std::fprintf(err_, "\r%llu rows, %.0f rows/s ", static_cast<unsigned long long>(rows),
                 seconds > 0 ? static_cast<double>(rows) / seconds : 0.0);
    std::fflush(err_);
    shown_ = true;
  }
  std::FILE *err_;
  bool active_;
  bool shown_ = false;
  Clock::time_point start_;
  Clock::time_point next_;
};

// ---------------------------------------------------------------------------
// Rows to text.

// One field of the row as it is read out: R/3's text in its column.
struct Column {
  const char *name;
  uint32_t offset;
  uint32_t length;
};

// The fields of the assembled row in order.
std::vector<Column> columnsOf(DataTable *dataTable) {
  std::vector<Column> columns;
  Structure *row = dataTable->rowStructure;
  LinkedListRewind(row->elements);
  while (auto *element = static_cast<Element *>(LinkedListNext(row->elements)))
    columns.push_back({element->name, element->offset, element->length});
  return columns;
}

// The text of one field without the blanks around it: R/3 pads numbers on
// the left and everything else on the right, so the padding carries nothing
// between delimiters.
std::string_view fieldText(const char *row, const Column &column) {
  const char *first = row + column.offset;
  const char *last = first + column.length;
  while (first < last && *first == ' ')
    ++first;
  while (last > first && last[-1] == ' ')
    --last;
  return {first, static_cast<size_t>(last - first)};
}

// The writer of the format asked for, for the columns in order.
RowWriter writerFor(const TableDumpSettings &settings, const std::vector<Column> &columns) {
  std::vector<std::string> names;
  for (const Column &column : columns)
    names.emplace_back(column.name);
  return RowWriterCreate(settings.format, settings.delimiter, settings.crlf ? "\r\n" : "\n", names);
}

// ---------------------------------------------------------------------------
// The run.

class Run {
public:
  Run(TableDumpSettings &settings, std::FILE *out, std::FILE *err)
      : settings_(settings), err_(err), output_(out) {}
  Run(const Run &) = delete;
  Run &operator=(const Run &) = delete;
  ~Run() {
    CharsetDestroy(charset_);
    if (dataTable_)
      DataTableDestroy(dataTable_);
    if (session_)
      SessionDestroy(session_);
  }
  // Memory ran out somewhere in the run: it ends as any other stop does
  // (settleStop), without the last row, which may be half built; the
  // messages are fixed texts, built without memory.
  int noMemory() {
    output_.discardPending();
    int code = settleStop();
    if (output_.fileFailed())
      std::fputs("vortel-table: no memory, and the output file cannot be written (it is left as it was)\n", err_);
    else if (code == kTableDumpNothing)
      std::fputs("vortel-table: nothing extracted: no memory\n", err_);
    else
      std::fprintf(err_, "vortel-table: stopped after %llu rows: no memory\n",
                   static_cast<unsigned long long>(output_.writtenRows()));
    return code;
  }

  // A condition no OPTIONS lines can carry is refused before the logon.
  int execute() {
    char reason[kDataTableReasonSize];
    if (!DataTableCheckCondition(settings_.where.c_str(), reason, sizeof reason))
      return nothing(reason);
    if (int result = logOn(); result != kTableDumpDone)
      return result;
    if (int result = open(); result != kTableDumpDone)
      return result;
    return extract();
  }

private:
  int nothing(const std::string &problem) {
    std::fprintf(err_, "vortel-table: nothing extracted: %s\n", problem.c_str());
    return kTableDumpNothing;
  }

  int logOn() {
    session_ = SessionCreate("vortel-table");
    if (!session_)
      return nothing("no memory");
    std::vector<char> connection(settings_.connection.begin(), settings_.connection.end());
    connection.push_back('\0');
    int failed = SessionOpen(session_, connection.data());
    // The text may hold a password: gone, with the settings' copy, before
    // anything else happens.
    StringWipe(connection.data(), connection.size());
    TableDumpWipeConnection(settings_);
    if (failed)
      return nothing("logon failed: " + remoteText(session_));
    charset_ = CharsetCreate(session_->systemInfo + kSessionCodePageOffset);
    if (!charset_)
      throw std::bad_alloc();
    return kTableDumpDone;
  }

  // text in the system's code page made into the user's character set, or
  // false when the user's character set cannot hold one of its characters
  // (or it is no text in the system's code page). JSON lines are UTF-8
  // whatever the user's character set: their writer converts.
  bool toUser(std::string_view text, std::string &converted) {
    CharsetStatus status = CharsetStatus::kDone;
    size_t size = 0;
    AllocatorText user(CharsetToUser(charset_, text.data(), text.size(), &size, &status));
    if (status == CharsetStatus::kNoMemory)
      throw std::bad_alloc();
    if (!user)
      return false;
    converted.assign(user.get(), size);
    return true;
  }

  // The condition in the system's code page; false after the message.
  bool conditionToSystem(std::string &condition) {
    CharsetStatus status = CharsetStatus::kDone;
    size_t size = 0;
    const std::string &where = settings_.where;
    AllocatorText converted(CharsetToSystem(charset_, where.data(), where.size(), &size, &status));
    if (status == CharsetStatus::kNoMemory)
      throw std::bad_alloc();
    if (converted) {
      condition.assign(converted.get(), size);
      return true;
    }
    nothing(status == CharsetStatus::kInvalid
                ? std::string("the condition is no valid text in the character set ") +
                      CharsetUserName(charset_)
                : std::string("the condition holds a character that the system's code page ") +
                      CharsetSystemName(charset_) + " cannot hold");
    return false;
  }

  int open() {
    std::vector<const char *> names;
    for (const std::string &field : settings_.fields)
      names.push_back(field.c_str());
    names.push_back(nullptr);
    session_->message[0] = '\0';
    dataTable_ = DataTableCreate(session_, settings_.table.c_str(), settings_.fields.empty() ? nullptr : names.data(),
                                 settings_.budget);
    if (!dataTable_)
      return nothing(createFailure());
    std::string condition;
    if (!conditionToSystem(condition))
      return kTableDumpNothing;
    if (!DataTableSetCondition(dataTable_, condition.c_str()))
      return nothing(ErrorGetLast() == kErrorDataTableNotFound
                         ? "RFC_READ_TABLE has no OPTIONS table for the condition"
                         : "the condition cannot be stored in OPTIONS");
    columns_ = columnsOf(dataTable_);
    writer_ = writerFor(settings_, columns_);
    return kTableDumpDone;
  }

  std::string createFailure() {
    ErrorCode code = ErrorGetLast();
    if (session_->message[0] != '\0')
      return remoteReason(session_, settings_);
    char text[96];
    std::snprintf(text, sizeof text, "the table cannot be read (error %08X)", static_cast<unsigned>(code));
    if (code == kErrorDataTableArgument && settings_.table.size() > 30)
      return "the table name " + settings_.table + " is longer than 30 characters";
    if (code == kErrorDataTableArgument && !settings_.fields.empty())
      return std::string("a field name of -f is longer than 30 characters, or ") + text;
    return text;
  }

  // Rows from 1 on until the end, -n or a failure.
  int extract() {
    Progress progress(err_);
    uint64_t rows = 0;
    bool opened = false;
    for (uint32_t n = 1;; ++n) {
      if (settings_.maxRows && rows >= *settings_.maxRows)
        break;
      ErrorSet(0);
      char *row = DataTableGetRow(dataTable_, n);
      if (!row && ErrorGetLast() != 0)
        return stopped(remoteOrCode());
      if (!opened) {
        if (int result = start(); result != kTableDumpDone)
          return result;
        opened = true;
      }
      if (!row)
        break;
      if (!appendRow(row))
        return stopped(unwritableText(n));
      ++rows;
      if (!output_.flush(false))
        return stopped(output_.failure());
      progress.update(rows);
      if (n == UINT32_MAX)
        break;
    }
    if (!opened && start() != kTableDumpDone)
      return kTableDumpNothing;
    progress.finish(rows);
    if (!output_.finish())
      return stopped(output_.failure());
    return kTableDumpDone;
  }

  // Opens the output once the first answer is in, so that a refused
  // condition leaves no file behind; writes the header.
  int start() {
    std::string problem;
    if (!output_.open(settings_.output, &problem))
      return nothing(problem);
    if (settings_.header)
      RowWriterAppendHeader(writer_, output_.buffer());
    return kTableDumpDone;
  }

  // Appends the row's line; false, with nothing appended, when a text
  // cannot be written in the user's character set (unwritableColumn_ names
  // its field).
  bool appendRow(const char *row) {
    bool convert = settings_.format != kRowFormatJsonl && !CharsetIsIdentity(charset_);
    if (convert) {
      converted_.resize(columns_.size());
      for (size_t i = 0; i < columns_.size(); ++i)
        if (!toUser(fieldText(row, columns_[i]), converted_[i])) {
          unwritableColumn_ = i;
          return false;
        }
    }
    std::string &line = output_.buffer();
    for (size_t i = 0; i < columns_.size(); ++i)
      RowWriterAppendField(writer_, i, convert ? converted_[i] : fieldText(row, columns_[i]), line);
    RowWriterEndRow(writer_, line);
    output_.endRow();
    return true;
  }

  std::string unwritableText(uint32_t row) {
    return "the text of field " + std::string(columns_[unwritableColumn_].name) + " in row " +
           std::to_string(row) + " holds a character that " + CharsetUserName(charset_) +
           " cannot hold";
  }

  std::string remoteOrCode() {
    if (ErrorGetLast() == kErrorDataTableRemote)
      return remoteReason(session_, settings_);
    char text[64];
    std::snprintf(text, sizeof text, "reading failed (error %08X)", static_cast<unsigned>(ErrorGetLast()));
    return text;
  }

  // How a stopped run ends, whatever stopped it: the rows written whole
  // stay; without any, nothing was extracted (kTableDumpNothing) and an
  // older file stays as it was; with some, it stopped part-way
  // (kTableDumpPartial). A file that could not be written is left as it
  // was, which is no clean end whatever the rows (kTableDumpPartial).
  int settleStop() {
    if (!output_.failed() && output_.flush(true) && output_.writtenRows() == 0)
      output_.abandon();
    if (!output_.failed())
      output_.finish();
    if (output_.fileFailed())
      return kTableDumpPartial;
    return output_.writtenRows() == 0 ? kTableDumpNothing : kTableDumpPartial;
  }

  // Ends a stopped run (settleStop) and says why: reason, or the output's
  // failure when writing out the rows failed on the way.
  int stopped(const std::string &reason) {
    bool failedBefore = output_.failed();
    int code = settleStop();
    const std::string why = output_.failed() && !failedBefore ? output_.failure() : reason;
    if (output_.fileFailed()) {
      std::fprintf(err_, "vortel-table: %s\n", why.c_str());
      return code;
    }
    if (code == kTableDumpNothing)
      return nothing(why);
    std::fprintf(err_, "vortel-table: stopped after %llu rows: %s\n",
                 static_cast<unsigned long long>(output_.writtenRows()), why.c_str());
    return code;
  }

  TableDumpSettings &settings_;
  std::FILE *err_;
  Session *session_ = nullptr;
  DataTable *dataTable_ = nullptr;
  std::vector<Column> columns_;
  Charset *charset_ = nullptr;         // the user's character set against the system's
  std::vector<std::string> converted_; // a row's texts in the user's character set
  size_t unwritableColumn_ = 0;
  RowWriter writer_{};
  Output output_;
};

} // namespace

int TableDumpWriteHelp(std::FILE *out) {
  std::fputs(kTableDumpHelpText, out);
  return std::fflush(out) == 0 ? kTableDumpDone : kTableDumpNothing;
}

void TableDumpWipeConnection(TableDumpSettings &settings) {
  StringWipe(settings.connection.data(), settings.connection.size());
  settings.connection.clear();
}

TableDumpSettings::~TableDumpSettings() { TableDumpWipeConnection(*this); }

int TableDumpRun(TableDumpSettings &settings, std::FILE *out, std::FILE *err) {
  Run run(settings, out, err);
  try {
    return run.execute();
  } catch (const std::bad_alloc &) {
    return run.noMemory();
  }
}

int TableDumpMain(int argc, char *const argv[], std::FILE *out, std::FILE *err) {
  TableDumpSettings settings;
  TableDumpOutcome scanned;
  try {
    scanned = TableDumpScan(argc, argv, &settings, err);
  } catch (const std::bad_alloc &) {
    std::fputs("vortel-table: no memory\n", err);
    return kTableDumpNothing;
  }
  switch (scanned) {
  case kTableDumpScanHelp:
    return TableDumpWriteHelp(out);
  case kTableDumpScanRefused:
    return kTableDumpNothing;
  case kTableDumpScanRun:
    break;
  }
  return TableDumpRun(settings, out, err);
}
