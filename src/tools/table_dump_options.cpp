/*
 * Holds the help text, the option table and the option scan of vortel-table. TableDumpScan walks
 * the words of argv and looks each one up with findOption, which accepts a long name with or
 * without "=value" or a single letter with its value attached or in the next word. It then calls
 * the entry's handler, which fills TableDumpSettings and gives back a problem text or null. The
 * help and version entries have no handler and end the scan at once. After the last word,
 * settleFormat checks the options that depend on one another, and the scan then requires -c and
 * -t; the connection text is wiped from argv, from the working copy and, through the destructor,
 * from the settings.
 */
#include "tools/table_dump_options.h"

#include "core/allocator.h"
#include "core/charset.h"
#include "core/string.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Its ranges are the ones the handlers below enforce: 1 to 64 sessions, I/N up to 1000, retries
// from 0 to 100, and a retry wait from 0 to 60000.
const char kTableDumpHelpText[] =
    "Usage: vortel-table -c CONNECTION -t TABLE [-f FIELD,FIELD,...] [--where CONDITION]\n"
    "                    [-D DELIMITER] [-o FILE] [-n MAXROWS] [--header] [--budget BYTES]\n"
    "                    [--format delimited|csv|jsonl] [--line-end lf|crlf] [--schema FILE]\n"
    "                    [--parallel N] [--partition I/N] [--resume] [--retries N]\n"
    "                    [--retry-wait MS]\n"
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
    "      --format FORMAT          delimited (the default): R/3's texts as they are;\n"
    "                               csv: RFC 4180, delimiter , unless -D gives one\n"
    "                               character, a field holding the delimiter, a quote,\n"
    "                               CR or LF in quotes with its quotes doubled; jsonl:\n"
    "                               one JSON object per row, field names as keys, in\n"
    "                               UTF-8 (-D and --header change nothing)\n"
    "      --line-end ENDING        lf (the default) or crlf after each line\n"
    "      --schema FILE            write to FILE one CREATE TABLE statement for the\n"
    "                               fields written, typed from the dictionary, with\n"
    "                               the table's key as PRIMARY KEY, for sqlite3 and\n"
    "                               DuckDB to load the csv or jsonl output into\n"
    "      --parallel N             read over N sessions at once (1 to 64), each a range\n"
    "                               of the key; the output is the same as with one\n"
    "      --partition I/N          write only the I-th of N ranges of the key (1 <= I\n"
    "                               <= N <= 1000): N runs write the whole table once,\n"
    "                               their outputs joined in the order of I\n"
    "      --resume                 go on with the output file -o FILE where it ends:\n"
    "                               a part of a row at its end is cut off and the rows\n"
    "                               after the last one's key are appended (the key\n"
    "                               fields must be written); the file is written in\n"
    "                               place, so a run stopped or killed can go on; a\n"
    "                               file that is not there is started\n"
    "      --retries N              open a lost connection again up to N times (default\n"
    "                               0) and go on after the last row read\n"
    "      --retry-wait MS          milliseconds before the first retry (default 1000),\n"
    "                               doubled for each next one, at most 60000\n"
    "  -h, --help                   this text\n"
    "      --version                the version of vortel-table and its RFC backend\n"
    "\n"
    "The delimited format writes fields as R/3's RFC_READ_TABLE writes them as\n"
    "text, without the blanks around them: numbers with a trailing minus, dates\n"
    "as YYYYMMDD, times as HHMMSS, raw bytes as hexadecimal digits, each cut to\n"
    "its column as R/3 cuts it; texts are not quoted, so a delimiter or line end\n"
    "inside a field is written as it is.\n"
    "\n"
    "csv and jsonl write values as data tools read them, by the field's type in\n"
    "the dictionary (read with DDIF_FIELDINFO_GET): numbers with a leading minus\n"
    "and the field's own decimals, exact to the last digit (JSON numbers in\n"
    "jsonl); dates as YYYY-MM-DD and times as HH:MM:SS, R/3's initial date and\n"
    "time (zeros or blanks) as an empty field in csv and null in jsonl; character\n"
    "fields and numeric texts as text with their leading zeros; raw bytes as\n"
    "hexadecimal text. A number that R/3 could not fit into its text column\n"
    "(written by R/3 with a leading *) is written empty (null in jsonl); the\n"
    "message names the field and how many were lost, and the exit code is 2.\n"
    "\n"
    "Texts of the delimited and csv forms are converted from the system's code\n"
    "page to the character set of the locale (bytes unchanged under LC_ALL=C);\n"
    "jsonl is always UTF-8. Rows of 512 bytes or wider are read in pieces and\n"
    "joined.\n"
    "\n"
    "Progress (rows, rows per second) goes to the standard error stream when\n"
    "it is a terminal and the extraction takes more than a moment.\n"
    "\n"
    "The key ranges of --parallel and --partition are drawn from the table as it\n"
    "is: its rows under the condition are counted by reading single keys, and\n"
    "range I of N starts at the key of row (I - 1) * rows / N + 1, so that every\n"
    "run draws the same ranges while the table does not change.\n"
    "\n"
    "Exit codes: 0 every row was written; 1 nothing was extracted (logon,\n"
    "unknown table or field, invalid condition, not authorised: the message\n"
    "says which, or an output file that cannot be created); 2 stopped part-way\n"
    "(the output holds only whole rows, and the message says how many), the\n"
    "output file could not be written whole (it is left as it was), or values\n"
    "were lost as said above (every row was written).\n";

namespace {

// ---------------------------------------------------------------------------
// Option scan: one table entry per option, each with its handler.

// A decimal number from 1 to max, or nothing.
std::optional<uint32_t> positiveNumber(const char *text, uint32_t max) {
  // Empty text, any character other than a digit (so no sign, blank or "+"), and more than 10
  // digits are all refused. With at most 10 digits, strtoull gets at most 9999999999, which cannot
  // overflow. "4294967296" passes this test and is refused by the next one, and "007" is taken as
  // 7.
  if (!*text || std::strspn(text, "0123456789") != std::strlen(text) || std::strlen(text) > 10)
    return std::nullopt;
  unsigned long long value = std::strtoull(text, nullptr, 10);
  // Zero is refused here, so --retries and --retry-wait, which accept 0, test for the literal "0"
  // themselves.
  if (value == 0 || value > max)
    return std::nullopt;
  // value lies between 1 and max, and max is a uint32_t, so it fits.
  return static_cast<uint32_t>(value);
}

} // namespace

// StringUpperCopy needs a NUL-terminated string and returns memory that is freed with
// AllocatorFree once it has been copied. A null return is taken as no memory, which setFields
// reports as "no memory".
std::optional<std::string> TableDumpUpper(std::string_view text) {
  char *raised = StringUpperCopy(std::string(text).c_str());
  if (!raised)
    return std::nullopt;
  std::string copy(raised);
  AllocatorFree(raised);
  return copy;
}

namespace {

// Cuts blanks and tabs at both ends. "  SBOOK\t" gives "SBOOK", and text of blanks only gives an
// empty view. The length runs from the first to the last character that is kept, both included.
std::string_view trimmed(std::string_view text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos)
    return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// An empty value is accepted here and refused at the end of the scan as a missing -c.
// TableDumpScan recognises this handler by its address to wipe the value's text.
const char *setConnection(TableDumpSettings &settings, const char *value) {
  settings.connection = value;
  return nullptr;
}

// Trimmed but not upper-cased, unlike the names given to -f.
const char *setTable(TableDumpSettings &settings, const char *value) {
  settings.table = std::string(trimmed(value));
  return settings.table.empty() ? "-t needs a table name" : nullptr;
}

// R/3 field names are upper case; a name given twice would be read once.
const char *setFields(TableDumpSettings &settings, const char *value) {
  // A second -f replaces the first list rather than adding to it.
  settings.fields.clear();
  std::string_view rest(value);
  while (true) {
    // With no comma left, substr(0, npos) takes the whole rest as the last name. For example, "
    // carrid, connid" gives CARRID and then CONNID.
    size_t comma = rest.find(',');
    std::optional<std::string> raised = TableDumpUpper(trimmed(rest.substr(0, comma)));
    if (!raised)
      return "no memory";
    std::string name = *raised;
    // A trailing comma, two commas in a row or an -f of blanks gives an empty name here and is
    // refused.
    if (name.empty())
      return "-f has an empty field name";
    // Names are compared after upper-casing, so "carrid,CARRID" is refused as a name given twice.
    for (const std::string &seen : settings.fields)
      if (seen == name)
        return "-f names a field twice";
    settings.fields.push_back(name);
    if (comma == std::string_view::npos)
      return nullptr;
    // Skips the comma itself, so the next name starts right after it.
    rest.remove_prefix(comma + 1);
  }
}

const char *setWhere(TableDumpSettings &settings, const char *value) {
  settings.where = value;
  return nullptr;
}

// Written as given, so it must be text of the user's character set: bytes
// that are none would leave the output in no character set.
const char *setDelimiter(TableDumpSettings &settings, const char *value) {
  // The value is kept even when it is refused, but the scan stops at the refusal. The character
  // count is not used here; only whether the bytes read as text matters.
  settings.delimiter = value;
  size_t characters = 0;
  if (!CharsetUserCharacters(value, settings.delimiter.size(), &characters))
    return "-D takes characters of the locale's character set, and its value is no text in it";
  return settings.delimiter.empty() ? "-D needs at least one character" : nullptr;
}

// "-" is kept as given: later tests treat both an empty output and "-" as standard output.
const char *setOutput(TableDumpSettings &settings, const char *value) {
  settings.output = value;
  return settings.output.empty() ? "-o needs a file name" : nullptr;
}

const char *setMaxRows(TableDumpSettings &settings, const char *value) {
  // A refused value leaves maxRows empty, and the scan stops on the problem text.
  settings.maxRows = positiveNumber(value, UINT32_MAX);
  return settings.maxRows ? nullptr : "-n takes a number of rows from 1 to 4294967295";
}

const char *setHeader(TableDumpSettings &settings, const char *) {
  settings.header = true;
  return nullptr;
}

const char *setBudget(TableDumpSettings &settings, const char *value) {
  // A refused value stores 0, and the scan stops on the problem text.
  std::optional<uint32_t> budget = positiveNumber(value, UINT32_MAX);
  settings.budget = budget.value_or(0);
  return budget ? nullptr : "--budget takes a number of bytes from 1 to 4294967295";
}

const char *setFormat(TableDumpSettings &settings, const char *value) {
  // The delimiter that csv defaults to is settled later in settleFormat, because a -D may come
  // after --format.
  return RowFormatFromName(value, &settings.format) ? nullptr : "--format takes delimited, csv or jsonl";
}

const char *setSchema(TableDumpSettings &settings, const char *value) {
  settings.schema = value;
  return settings.schema.empty() ? "--schema needs a file name" : nullptr;
}

const char *setParallel(TableDumpSettings &settings, const char *value) {
  std::optional<uint32_t> sessions = positiveNumber(value, 64);
  // A refused value falls back to 1 session, and the scan stops on the problem text.
  settings.parallel = sessions.value_or(1);
  return sessions ? nullptr : "--parallel takes a number of sessions from 1 to 64";
}

// Splits at the first slash. "2/3" gives partition 2 of 3; "3/2" is refused because I > N; "0/4"
// is refused by positiveNumber; "2/3/4" fails because "3/4" is not all digits. With no slash, both
// numbers stay empty and the value is refused.
const char *setPartition(TableDumpSettings &settings, const char *value) {
  std::string_view text(value);
  size_t slash = text.find('/');
  std::optional<uint32_t> index, count;
  if (slash != std::string_view::npos) {
    index = positiveNumber(std::string(text.substr(0, slash)).c_str(), 1000);
    count = positiveNumber(std::string(text.substr(slash + 1)).c_str(), 1000);
  }
  if (!index || !count || *index > *count)
    return "--partition takes I/N with 1 <= I <= N <= 1000";
  settings.partition = *index;
  settings.partitions = *count;
  return nullptr;
}

const char *setResume(TableDumpSettings &settings, const char *) {
  settings.resume = true;
  return nullptr;
}

const char *setRetries(TableDumpSettings &settings, const char *value) {
  // Only the exact text "0" stands for zero retries, so "00" is refused by positiveNumber.
  std::optional<uint32_t> retries = std::string_view(value) == "0" ? 0u : positiveNumber(value, 100);
  settings.retries = retries.value_or(0);
  return retries ? nullptr : "--retries takes a number from 0 to 100";
}

const char *setRetryWait(TableDumpSettings &settings, const char *value) {
  // As with --retries, only the exact text "0" gives a wait of zero; otherwise the wait is 1 to
  // 60000 milliseconds.
  std::optional<uint32_t> wait = std::string_view(value) == "0" ? 0u : positiveNumber(value, 60000);
  settings.retryWaitMs = wait.value_or(0);
  return wait ? nullptr : "--retry-wait takes milliseconds from 0 to 60000";
}

const char *setLineEnd(TableDumpSettings &settings, const char *value) {
  std::string_view ending(value);
  // Matching is exact and case-sensitive: crlf is set only for "crlf", and any value other than
  // "crlf" or "lf" is refused.
  settings.crlf = ending == "crlf";
  return settings.crlf || ending == "lf" ? nullptr : "--line-end takes lf or crlf";
}

// Whether the schema file and the output are one: both standard output
// ("-", or no -o), the same name, or names of one existing file.
bool sameFile(const std::string &schema, const std::string &output) {
  // When exactly one side is standard output, the two cannot be one file, so this returns false;
  // when both are, it returns true.
  bool schemaOut = schema == "-", rowsOut = output.empty() || output == "-";
  if (schemaOut || rowsOut)
    return schemaOut && rowsOut;
  std::error_code error;
  // weakly_canonical resolves the part of a path that exists and normalises the rest, so "out.csv"
  // and "./out.csv" match before either file exists. equivalent also catches two names, such as
  // hard links, of one existing file.
  return schema == output || std::filesystem::weakly_canonical(schema, error) ==
                                 std::filesystem::weakly_canonical(output, error) ||
         std::filesystem::equivalent(schema, output, error);
}

// What the options say together: CSV's own default delimiter, and one it
// can use. Gives the problem text, or null.
const char *settleFormat(TableDumpSettings &settings, bool delimiterGiven) {
  // The CSV default of "," replaces the delimiter only when no -D was given; delimiterGiven is
  // what tells the two cases apart.
  if (settings.format == kRowFormatCsv && !delimiterGiven)
    settings.delimiter = ",";
  // The checks run in order and the first problem found is the one reported.
  if (!settings.schema.empty() && settings.format == kRowFormatDelimited)
    return "--schema describes the values of --format csv or jsonl";
  // With --resume the rows cannot go to standard output, because the output file is what the run
  // goes on from.
  if (settings.resume && (settings.output.empty() || settings.output == "-"))
    return "--resume goes on with a file: give it with -o FILE";
  if (!settings.schema.empty() && sameFile(settings.schema, settings.output))
    return settings.schema == "-" ? "--schema - and the rows would both go to standard output: give -o FILE"
                                  : "--schema and -o name the same file";
  if (settings.parallel > 1 && settings.partition > 0)
    return "--parallel and --partition cannot be given together";
  // Whatever the chosen format needs of its delimiter is judged by RowFormatDelimiterProblem. A
  // null result means the options fit together.
  return RowFormatDelimiterProblem(settings.format, settings.delimiter);
}

} // namespace

// Each entry has a short letter ('\0' for a long name only), a long name, whether it takes a
// value, and a handler. The help and version entries have a null handler, and TableDumpScan tells
// them apart by name. findOption returns the first entry that matches.
const TableDumpOption kTableDumpOptions[] = {
    {'c', "connection", true, setConnection}, {'t', "table", true, setTable},
    {'f', "fields", true, setFields},         {'\0', "where", true, setWhere},
    {'D', "delimiter", true, setDelimiter},   {'o', "output", true, setOutput},
    {'n', "max-rows", true, setMaxRows},      {'\0', "header", false, setHeader},
    {'\0', "budget", true, setBudget},        {'\0', "format", true, setFormat},
    {'\0', "line-end", true, setLineEnd},     {'\0', "schema", true, setSchema},
    {'\0', "parallel", true, setParallel},    {'\0', "partition", true, setPartition},
    {'\0', "resume", false, setResume},       {'\0', "retries", true, setRetries},
    {'\0', "retry-wait", true, setRetryWait},
    {'h', "help", false, nullptr},
    {'\0', "version", false, nullptr},
};
// Derived from the array's size, so an added entry is counted without further change.
const size_t kTableDumpOptionCount = sizeof kTableDumpOptions / sizeof kTableDumpOptions[0];

namespace {

using OptionEntry = TableDumpOption;

const OptionEntry *findOption(std::string_view word, std::string_view *inlineValue, bool *hasInline) {
  *hasInline = false;
  // "--name=value" splits at the first "=": "--where=A = B" gives the name "where" and the value
  // "A = B". "--where=" gives an empty value that still counts as given. The word "--" alone is
  // only two characters long and falls through to the letter scan, which finds no entry for '-'.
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
  // "-" alone and any word not starting with '-' are no option, so stray words are refused.
  if (word.size() < 2 || word[0] != '-')
    return nullptr;
  for (const OptionEntry &entry : kTableDumpOptions)
    if (entry.letter != '\0' && entry.letter == word[1]) {
      // The rest of a short word is its value: "-tSBOOK" gives table SBOOK, while "-t" alone takes
      // the next word.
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
  // Only the part up to the first "=" is printed, so "--passwd=x" is reported as "--passwd". "-"
  // alone falls to the stray-word message.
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
    // Help or version ends the scan at once: later words are not checked and -c and -t are not
    // required. Words before it that were refused have already returned.
    if (!entry->handler)
      return std::strcmp(entry->name, "version") == 0 ? kTableDumpScanVersion : kTableDumpScanHelp;
    std::string value;
    char *source = nullptr; // the value's text in argv
    if (entry->needsValue) {
      if (hasInline) {
        value = std::string(inlineValue);
        // inlineValue views argv[i] itself, so source points at the value's bytes inside argv; for
        // "--connection=...", only the part after "=" is wiped.
        source = argv[i] + (inlineValue.data() - argv[i]);
      } else if (i + 1 < argc) {
        // The next word is taken as the value even when it starts with '-', as in "-D -". The
        // index is moved past it, so it is not scanned as an option.
        source = argv[++i];
        value = source;
      } else {
        std::fprintf(err, "vortel-table: %s needs a value\n", argv[i]);
        return kTableDumpScanRefused;
      }
    } else if (hasInline) {
      // Only the name up to "=" is printed, so the refused value never reaches the message.
      std::string name(std::string_view(argv[i]).substr(0, std::string_view(argv[i]).find('=')));
      std::fprintf(err, "vortel-table: %s takes no value\n", name.c_str());
      return kTableDumpScanRefused;
    }
    // For options that take no value, the handler gets an empty string.
    const char *problem = entry->handler(settings, value.c_str());
    // The connection string may hold a password: once copied into the
    // settings, the command line's text of it and the working copy are
    // overwritten, so that the process's argument list (ps,
    // /proc/<pid>/cmdline) shows it no longer.
    if (entry->handler == setConnection) {
      // source is set here because the connection option always takes a value. The wipe runs
      // before the problem test, although setConnection never returns a problem.
      StringWipe(source, std::strlen(source));
      StringWipe(value.data(), value.size());
    }
    if (problem) {
      std::fprintf(err, "vortel-table: %s\n", problem);
      return kTableDumpScanRefused;
    }
    // Set only after -D was accepted; a refused -D has already returned.
    delimiterGiven |= entry->handler == setDelimiter;
  }
  // Run after every word has been seen, so "--format csv -D ;" and "-D ; --format csv" settle the
  // same way.
  if (const char *problem = settleFormat(settings, delimiterGiven)) {
    std::fprintf(err, "vortel-table: %s\n", problem);
    return kTableDumpScanRefused;
  }
  // Checked last, so a clash between options is reported before a missing -c or -t.
  const char *missing = settings.connection.empty() ? "-c CONNECTION is required"
                        : settings.table.empty()    ? "-t TABLE is required"
                                                    : nullptr;
  if (missing) {
    std::fprintf(err, "vortel-table: %s (see vortel-table --help)\n", missing);
    return kTableDumpScanRefused;
  }
  return kTableDumpScanRun;
}

void TableDumpWipeConnection(TableDumpSettings &settings) {
  // Overwriting first is needed because clear alone leaves the bytes in the string's buffer. A
  // second call finds size 0 and wipes nothing.
  StringWipe(settings.connection.data(), settings.connection.size());
  settings.connection.clear();
}

// Each settings object wipes its connection text when it is destroyed, whether or not
// TableDumpWipeConnection was called before.
TableDumpSettings::~TableDumpSettings() { TableDumpWipeConnection(*this); }
