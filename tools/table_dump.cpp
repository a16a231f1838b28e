#include "tools/table_dump.h"

#include "core/allocator.h"
#include "core/charset.h"
#include "core/error.h"
#include "core/replacing_file.h"
#include "core/string.h"
#include "extract/data_table.h"
#include "session/session.h"
#include "tools/dump_output.h"
#include "tools/dump_progress.h"
#include "tools/field_types.h"
#include "tools/row_writer.h"
#include "tools/table_schema.h"
#include "dictionary/typed_value.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  std::string tableName = TableDumpUpper(settings.table).value_or(settings.table);
  std::string_view message(session->message);
  std::string_view key = message.substr(0, message.find('\n'));
  for (const Known &known : kKnown)
    if (key == known.key)
      return std::string(known.what) + " (table " + tableName + "): " + remoteText(session);
  return "RFC_READ_TABLE failed (table " + tableName + "): " + remoteText(session);
}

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
    output_.DiscardPending();
    int code = settleStop();
    if (output_.FileFailed())
      std::fputs("vortel-table: no memory, and the output file cannot be written (it is left as it was)\n", err_);
    else if (code == kTableDumpNothing)
      std::fputs("vortel-table: nothing extracted: no memory\n", err_);
    else
      std::fprintf(err_, "vortel-table: stopped after %llu rows: no memory\n",
                   static_cast<unsigned long long>(output_.WrittenRows()));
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
    if (settings_.format == kRowFormatDelimited)
      return kTableDumpDone;
    return learnTypes();
  }

  // The dictionary types of the columns for csv and jsonl, and the table's
  // definition when --schema asks for it.
  int learnTypes() {
    std::vector<FieldType> fields;
    std::string problem;
    session_->message[0] = '\0';
    if (!FieldTypesRead(session_, dataTable_->tableName, &fields, &problem))
      return nothing("the field types cannot be read: " + problem +
                     (session_->message[0] ? ": " + remoteText(session_) : std::string()));
    std::vector<const FieldType *> columns;
    for (const Column &column : columns_) {
      const FieldType *type = FieldTypesFind(fields, column.name);
      if (!type)
        return nothing(std::string("the dictionary does not describe field ") + column.name);
      columns.push_back(type);
      types_.push_back(type->type);
    }
    lost_.assign(columns_.size(), 0);
    scratch_.resize(columns_.size());
    if (settings_.schema.empty())
      return kTableDumpDone;
    return writeSchema(TableSchemaText(dataTable_->tableName, columns, fields));
  }

  int writeSchema(const std::string &text) {
    ReplacingFile file;
    if (!file.Open(settings_.schema.c_str(), true))
      return nothing("cannot write " + settings_.schema + ": " + std::strerror(errno));
    if (std::fwrite(text.data(), 1, text.size(), file.Stream()) != text.size() || !file.Commit()) {
      file.Abandon();
      return nothing("cannot write " + settings_.schema + " (it is left as it was)");
    }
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
    DumpProgress progress(err_);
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
      if (!output_.Flush(false))
        return stopped(output_.Failure());
      progress.Update(rows);
      if (n == UINT32_MAX)
        break;
    }
    if (!opened && start() != kTableDumpDone)
      return kTableDumpNothing;
    progress.Finish(rows);
    if (!output_.Finish())
      return stopped(output_.Failure());
    return reportLost() ? kTableDumpPartial : kTableDumpDone;
  }

  // Opens the output once the first answer is in, so that a refused
  // condition leaves no file behind; writes the header.
  int start() {
    std::string problem;
    if (!output_.Open(settings_.output, &problem))
      return nothing(problem);
    if (settings_.header)
      RowWriterAppendHeader(writer_, output_.Buffer());
    return kTableDumpDone;
  }

  // Appends the row's line; false, with nothing appended, when a text
  // cannot be written in the user's character set (unwritableColumn_ names
  // its field). csv and jsonl write typed values (dictionary/typed_value.h) and
  // count the numbers R/3 could not write.
  bool appendRow(const char *row) {
    bool convert = settings_.format != kRowFormatJsonl && !CharsetIsIdentity(charset_);
    converted_.resize(columns_.size());
    values_.resize(columns_.size());
    for (size_t i = 0; i < columns_.size(); ++i) {
      TypedValue value{kTypedValueText, fieldText(row, columns_[i]), false};
      if (!types_.empty())
        value = TypedValueOf(types_[i], value.text, scratch_[i]);
      if (convert && value.kind == kTypedValueText) {
        if (!toUser(value.text, converted_[i])) {
          unwritableColumn_ = i;
          return false;
        }
        value.text = converted_[i];
      }
      values_[i] = value;
    }
    std::string &line = output_.Buffer();
    for (size_t i = 0; i < columns_.size(); ++i) {
      RowWriterAppendValue(writer_, i, values_[i].kind, values_[i].text, line);
      if (values_[i].lost) // only typed values are ever lost
        ++lost_[i];
    }
    RowWriterEndRow(writer_, line);
    output_.EndRow();
    return true;
  }

  // Names each field with numbers R/3 could not write, and how many; true
  // when there was one.
  bool reportLost() {
    bool any = false;
    for (size_t i = 0; i < lost_.size(); ++i) {
      if (lost_[i] == 0)
        continue;
      std::fprintf(err_,
                   "vortel-table: values lost in field %s: %llu (R/3 could not fit them into their text "
                   "column and wrote *...; written as %s)\n",
                   columns_[i].name, static_cast<unsigned long long>(lost_[i]),
                   settings_.format == kRowFormatJsonl ? "null" : "empty fields");
      any = true;
    }
    return any;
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
    if (!output_.Failed() && output_.Flush(true) && output_.WrittenRows() == 0)
      output_.Abandon();
    if (!output_.Failed())
      output_.Finish();
    if (output_.FileFailed())
      return kTableDumpPartial;
    return output_.WrittenRows() == 0 ? kTableDumpNothing : kTableDumpPartial;
  }

  // Ends a stopped run (settleStop) and says why: reason, or the output's
  // failure when writing out the rows failed on the way.
  int stopped(const std::string &reason) {
    reportLost();
    bool failedBefore = output_.Failed();
    int code = settleStop();
    const std::string why = output_.Failed() && !failedBefore ? output_.Failure() : reason;
    if (output_.FileFailed()) {
      std::fprintf(err_, "vortel-table: %s\n", why.c_str());
      return code;
    }
    if (code == kTableDumpNothing)
      return nothing(why);
    std::fprintf(err_, "vortel-table: stopped after %llu rows: %s\n",
                 static_cast<unsigned long long>(output_.WrittenRows()), why.c_str());
    return code;
  }

  TableDumpSettings &settings_;
  std::FILE *err_;
  Session *session_ = nullptr;
  DataTable *dataTable_ = nullptr;
  std::vector<Column> columns_;
  Charset *charset_ = nullptr;         // the user's character set against the system's
  std::vector<std::string> converted_; // a row's texts in the user's character set
  std::vector<char> types_;            // csv and jsonl: each column's ABAP type letter
  std::vector<std::string> scratch_;   // a row's values rewritten for their type
  std::vector<TypedValue> values_;     // a row's values as they are written
  std::vector<uint64_t> lost_;         // per column: numbers R/3 could not write
  size_t unwritableColumn_ = 0;
  RowWriter writer_{};
  DumpOutput output_;
};

} // namespace

int TableDumpWriteHelp(std::FILE *out) {
  std::fputs(kTableDumpHelpText, out);
  return std::fflush(out) == 0 ? kTableDumpDone : kTableDumpNothing;
}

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
