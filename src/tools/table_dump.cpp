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
#include "tools/parallel_read.h"
#include "tools/range_reader.h"
#include "tools/resume_point.h"
#include "tools/resume_state.h"
#include "tools/field_types.h"
#include "tools/row_render.h"
#include "tools/row_writer.h"
#include "tools/table_schema.h"
#include "version/version.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Rows to text.

// The fields of the assembled row in order.
std::vector<RowColumn> columnsOf(DataTable *dataTable) {
  std::vector<RowColumn> columns;
  Structure *row = dataTable->rowStructure;
  LinkedListRewind(row->elements);
  while (auto *element = static_cast<Element *>(LinkedListNext(row->elements)))
    columns.push_back({element->name, element->offset, element->length});
  return columns;
}

// The writer of the format asked for, for the columns in order.
RowWriter writerFor(const TableDumpSettings &settings, const std::vector<RowColumn> &columns) {
  std::vector<std::string> names;
  for (const RowColumn &column : columns)
    names.emplace_back(column.name);
  return RowWriterCreate(settings.format, settings.delimiter, settings.crlf ? "\r\n" : "\n", names);
}

// ---------------------------------------------------------------------------
// The run.

class Run {
public:
  Run(TableDumpSettings &settings, std::FILE *out, std::FILE *err)
      : settings_(settings), out_(out), err_(err), main_(setup_), output_(out) {}
  Run(const Run &) = delete;
  Run &operator=(const Run &) = delete;
  ~Run() {
    parallel_.reset(); // its threads end before the reader they follow
    CharsetDestroy(charset_);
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
    // What every session reads with (copies, which may run out of memory:
    // not in the constructor, outside the run's handler).
    setup_.connection = &settings_.connection;
    setup_.table = settings_.table;
    setup_.fields = settings_.fields;
    setup_.budget = settings_.budget;
    setup_.retries = settings_.retries;
    setup_.retryWaitMs = settings_.retryWaitMs;
    setup_.err = err_;
    char reason[kDataTableReasonSize];
    if (!DataTableCheckCondition(settings_.where.c_str(), reason, sizeof reason))
      return nothing(reason);
    if (int result = logOn(); result != kTableDumpDone)
      return result;
    if (int result = open(); result != kTableDumpDone)
      return result;
    if (int result = plan(); result != kTableDumpDone)
      return result;
    int code = extract();
    settleState(code);
    return code;
  }

private:
  int nothing(const std::string &problem) {
    std::fprintf(err_, "vortel-table: nothing extracted: %s\n", problem.c_str());
    return kTableDumpNothing;
  }

  // Further sessions and retries log on again later: only then is the
  // connection string kept to the end of the run.
  bool keepsConnection() const { return settings_.retries > 0 || settings_.parallel > 1; }

  int logOn() {
    bool loggedOn = main_.LogOn();
    // The text may hold a password: gone, with the settings' copy, before
    // anything else happens, unless a later logon needs it.
    if (!keepsConnection())
      TableDumpWipeConnection(settings_);
    if (!loggedOn)
      return nothing(main_.Problem());
    session_ = main_.GetSession();
    codePage_.assign(session_->systemInfo + kSessionCodePageOffset, 4);
    charset_ = CharsetCreate(codePage_.c_str());
    if (!charset_)
      throw std::bad_alloc();
    return kTableDumpDone;
  }

  // text in the user's character set made into the system's code page;
  // false with *status saying why not.
  bool toSystem(const std::string &text, std::string &converted, CharsetStatus *status) {
    size_t size = 0;
    AllocatorText system(CharsetToSystem(charset_, text.data(), text.size(), &size, status));
    if (*status == CharsetStatus::kNoMemory)
      throw std::bad_alloc();
    if (!system)
      return false;
    converted.assign(system.get(), size);
    return true;
  }

  // The condition in the system's code page; false after the message.
  bool conditionToSystem(std::string &condition) {
    CharsetStatus status = CharsetStatus::kDone;
    if (toSystem(settings_.where, condition, &status))
      return true;
    nothing(status == CharsetStatus::kInvalid
                ? std::string("the condition is no valid text in the character set ") +
                      CharsetUserName(charset_)
                : std::string("the condition holds a character that the system's code page ") +
                      CharsetSystemName(charset_) + " cannot hold");
    return false;
  }

  int open() {
    if (!main_.Describe())
      return nothing(main_.Problem());
    dataTable_ = main_.Table();
    if (!conditionToSystem(condition_))
      return kTableDumpNothing;
    if (!DataTableSetCondition(dataTable_, condition_.c_str()))
      return nothing(ErrorGetLast() == kErrorDataTableNotFound
                         ? "RFC_READ_TABLE has no OPTIONS table for the condition"
                         : "the condition cannot be stored in OPTIONS");
    columns_ = columnsOf(dataTable_);
    writer_ = writerFor(settings_, columns_);
    return learnTypes();
  }

  // The dictionary types of the fields: the columns' types for csv and
  // jsonl, the table's definition when --schema asks for it, and the key,
  // which every read follows.
  int learnTypes() {
    std::vector<FieldType> fields;
    std::string problem;
    session_->message[0] = '\0';
    if (!FieldTypesRead(session_, dataTable_->tableName, &fields, &problem))
      return nothing("the field types cannot be read: " + problem +
                     (session_->message[0] ? ": " + RangeReaderRemoteText(session_) : std::string()));
    // The client leads the key of a client-dependent table, and
    // RFC_READ_TABLE reads the logon's client only: the key's order and
    // every range lie in the fields behind it.
    for (const FieldType &field : fields)
      if (field.key && !(&field == &fields.front() && field.name == "MANDT"))
        setup_.key.push_back({field.name, field.type});
    if (settings_.format == kRowFormatDelimited)
      return kTableDumpDone;
    std::vector<const FieldType *> columns;
    for (const RowColumn &column : columns_) {
      const FieldType *type = FieldTypesFind(fields, column.name);
      if (!type)
        return nothing("the dictionary does not describe field " + column.name);
      columns.push_back(type);
      types_.push_back(type->type);
    }
    lost_.assign(columns_.size(), 0);
    if (settings_.schema.empty())
      return kTableDumpDone;
    return writeSchema(TableSchemaText(dataTable_->tableName, columns, fields));
  }

  int writeSchema(const std::string &text) {
    if (settings_.schema == "-") { // the rows go to a file
      if (std::fwrite(text.data(), 1, text.size(), out_) != text.size() || std::fflush(out_) != 0)
        return nothing("cannot write the table's definition to standard output");
      return kTableDumpDone;
    }
    ReplacingFile file;
    if (!file.Open(settings_.schema.c_str(), true))
      return nothing("cannot write " + settings_.schema + ": " + std::strerror(errno));
    if (std::fwrite(text.data(), 1, text.size(), file.Stream()) != text.size() || !file.Commit()) {
      file.Abandon();
      return nothing("cannot write " + settings_.schema + " (it is left as it was)");
    }
    return kTableDumpDone;
  }

  // ---------------------------------------------------------------------
  // Which rows: a partition's range, the ranges of the parallel sessions,
  // and the key after which a resumed file goes on.

  int plan() {
    renderSetup_ = {writer_, columns_, types_, codePage_};
    render_ = std::make_unique<RowRender>(renderSetup_);
    if (settings_.resume)
      if (int result = checkResumeState(); result != kTableDumpDone)
        return result;
    if (settings_.resume)
      if (int result = findResumeKey(); result != kTableDumpDone)
        return result;
    // From the resumed file's last key on (that row is read again to check
    // that the file is the table's).
    std::string after = resumeKey_ ? KeyRangeCondition(setup_.key, &*resumeKey_, true, nullptr) : std::string();
    uint32_t parts = settings_.partition > 0 ? settings_.partitions : settings_.parallel;
    std::vector<KeyRange> ranges(1);
    if (parts > 1 && !splitRanges(settings_.partition > 0 ? condition_ : KeyRangeAnd(condition_, after), parts, &ranges))
      return kTableDumpNothing;
    size_t mine = settings_.partition > 0 ? settings_.partition - 1 : 0;
    if (!main_.Start(rangeCondition(ranges[mine], after)))
      return nothing(main_.Problem());
    if (!main_.Paged())
      std::fprintf(err_,
                   "vortel-table: table %s is read by row number (its key cannot be named in a condition): "
                   "exact only on a table that does not change\n",
                   dataTable_->tableName);
    emptyRange_ = ranges[mine].empty;
    if (settings_.parallel <= 1)
      return kTableDumpDone;
    parallel_ = std::make_unique<ParallelRead>(main_, emptyRange_, DataTableRowWidth(dataTable_), renderSetup_);
    for (size_t i = 1; i < ranges.size(); ++i)
      if (!ranges[i].empty)
        parallel_->Add(setup_, rangeCondition(ranges[i], after));
    return kTableDumpDone;
  }

  std::string rangeCondition(const KeyRange &range, const std::string &after) const {
    return KeyRangeAnd(KeyRangeAnd(condition_, KeyRangeConditionOf(setup_.key, range)), after);
  }

  // The key ranges over the main session; a table without key fields is
  // one range.
  bool splitRanges(const std::string &condition, uint32_t parts, std::vector<KeyRange> *ranges) {
    if (setup_.key.empty()) {
      ranges->assign(parts, KeyRange());
      for (uint32_t i = 1; i < parts; ++i)
        (*ranges)[i].empty = true;
      return true;
    }
    session_->message[0] = '\0';
    if (KeyRangeSplit(session_, settings_.table, setup_.key, condition, parts, ranges))
      return true;
    nothing("the key ranges cannot be found: " + (session_->message[0] ? RangeReaderRemoteReason(session_, settings_.table)
                                                                       : std::string("reading the keys failed")));
    return false;
  }

  // The header line as the file holds it, "" when it has none.
  std::string headerLine() const {
    return settings_.header && settings_.format != kRowFormatJsonl ? writer_.headerLine : std::string();
  }

  // The column of each key field; false with *missing naming one that is
  // not written.
  bool findKeyColumns(std::vector<size_t> *keyColumns, std::string *missing) const {
    for (const KeyField &field : setup_.key) {
      size_t column = 0;
      while (column < columns_.size() && field.name != columns_[column].name)
        ++column;
      if (column == columns_.size()) {
        *missing = field.name;
        return false;
      }
      keyColumns->push_back(column);
    }
    return true;
  }

  // This run's options as a resume state records them.
  ResumeState currentState() const {
    static const char *const kFormats[] = {"delimited", "csv", "jsonl"};
    ResumeState state;
    state.table = TableDumpUpper(settings_.table).value_or(settings_.table); // the DataTable may be gone after a retry
    for (const std::string &field : settings_.fields)
      state.fields += (state.fields.empty() ? "" : ",") + field;
    state.where = settings_.where;
    state.format = kFormats[settings_.format];
    state.delimiter = settings_.format == kRowFormatJsonl ? std::string() : settings_.delimiter;
    state.header = settings_.header && settings_.format != kRowFormatJsonl;
    state.lineEnd = settings_.crlf ? "crlf" : "lf";
    state.codePage = codePage_;
    state.charset = CharsetUserName(charset_);
    state.rowLimit = settings_.maxRows ? std::to_string(*settings_.maxRows) : "none";
    return state;
  }

  // A file to go on with is this command's: its resume state names the same
  // options; a file without one is taken only where nothing it was written
  // with is left in doubt. Nothing is touched before this.
  int checkResumeState() {
    ResumeState recorded;
    bool found = false;
    std::string problem;
    if (!ResumeStateRead(settings_.output, &recorded, &found, &problem))
      return nothing(problem);
    std::error_code error;
    bool rows = std::filesystem::file_size(settings_.output, error) > 0 && !error;
    if (found) {
      std::string difference = ResumeStateDifference(recorded, currentState());
      if (!difference.empty())
        return nothing("--resume refused: " + settings_.output + " was written with other options: " +
                       difference + " (its resume state is " + ResumeStatePath(settings_.output) + ")");
      return kTableDumpDone;
    }
    if (!rows)
      return kTableDumpDone;
    if (!settings_.where.empty())
      return nothing("--resume refused: " + settings_.output + " has no resume state (" +
                     ResumeStatePath(settings_.output) +
                     "), so whether its rows were chosen by the same --where cannot be told; write it again "
                     "without --resume");
    // The first whole line tells whether the file has a header.
    std::string header = writer_.headerLine;
    std::string start(std::max<size_t>(header.size(), 1 << 16), '\0');
    std::ifstream file(settings_.output, std::ios::binary);
    file.read(&start[0], static_cast<std::streamsize>(start.size()));
    start.resize(static_cast<size_t>(file.gcount()));
    bool startsWithHeader = settings_.format != kRowFormatJsonl && start.compare(0, header.size(), header) == 0;
    if (start.find('\n') != std::string::npos && startsWithHeader != !headerLine().empty())
      return nothing("--resume refused: " + settings_.output + " has no resume state (" +
                     ResumeStatePath(settings_.output) + ") and " +
                     (startsWithHeader ? "begins with a header line, and --header is not given"
                                       : "begins with no header line, and --header is given"));
    return kTableDumpDone;
  }

  // The record beside a file: written before the first row of a file
  // written in place (--resume), gone when every row was written, left with
  // the file's rows and last key when the run stops.
  int keepState() {
    if (!settings_.resume)
      return kTableDumpDone;
    std::string problem;
    if (!ResumeStateWrite(settings_.output, currentState(), &problem))
      return nothing(problem);
    stateKept_ = true;
    return kTableDumpDone;
  }

  void settleState(int code) {
    if (settings_.output.empty() || settings_.output == "-")
      return;
    // A run that replaces its file leaves a record only when its file took
    // the place of the one before: an older file is not its own.
    bool ownFile = settings_.resume ? stateKept_ : output_.WrittenRows() > 0 && !output_.FileFailed();
    std::error_code error;
    if (code == kTableDumpDone || !ownFile || !std::filesystem::exists(settings_.output, error)) {
      if (stateKept_ || code == kTableDumpDone)
        ResumeStateRemove(settings_.output);
      return;
    }
    ResumeState state = currentState();
    ResumePoint point;
    std::string problem;
    std::vector<size_t> keyColumns;
    std::string missing;
    if (ResumePointRead(settings_.output, settings_.format, settings_.delimiter, settings_.crlf, headerLine(),
                        columns_.size(), &point, &problem)) {
      int64_t rows = ResumeStateCountRows(settings_.output, point.keep, settings_.format, headerLine());
      state.rows = rows < 0 ? 0 : static_cast<uint64_t>(rows);
      if (point.hasRow && findKeyColumns(&keyColumns, &missing))
        for (size_t i = 0; i < keyColumns.size(); ++i)
          state.lastKey += (i ? ", " : "") + setup_.key[i].name + "=" + point.texts[keyColumns[i]];
    }
    if (!ResumeStateWrite(settings_.output, state, &problem))
      std::fprintf(err_, "vortel-table: %s\n", problem.c_str());
  }

  // The key of the resumed file's last row, in the system's code page as
  // RFC_READ_TABLE writes it; none when the file holds no row yet.
  int findResumeKey() {
    if (setup_.key.empty())
      return nothing("--resume goes on after a key, and table " + settings_.table + " has no key fields");
    std::vector<size_t> keyColumns;
    std::string missing;
    if (!findKeyColumns(&keyColumns, &missing))
      return nothing("--resume goes on after the last row's key, and key field " + missing +
                     " is not among the fields written (-f)");
    ResumePoint point;
    std::string problem;
    if (!ResumePointRead(settings_.output, settings_.format, settings_.delimiter, settings_.crlf, headerLine(),
                         columns_.size(), &point, &problem))
      return nothing(problem);
    keep_ = point.keep;
    if (keep_ > 0) {
      int64_t rows = ResumeStateCountRows(settings_.output, keep_, settings_.format, headerLine());
      if (rows < 0)
        return nothing("cannot read " + settings_.output);
      rowsBefore_ = static_cast<uint64_t>(rows);
      if (settings_.maxRows && rowsBefore_ > *settings_.maxRows)
        return nothing("--resume refused: " + settings_.output + " holds " + std::to_string(rowsBefore_) +
                       " rows, more than -n " + std::to_string(*settings_.maxRows));
    }
    if (!point.hasRow)
      return kTableDumpDone;
    KeyValue key;
    for (size_t i = 0; i < setup_.key.size(); ++i) {
      const KeyField &field = setup_.key[i];
      size_t column = keyColumns[i];
      std::string text;
      if (!keyText(field, point.texts[column], point.nulls[column], &text))
        return nothing("the last row of " + settings_.output + " holds a value of key field " + field.name +
                       " that is no text of the system's code page");
      key.push_back(text);
    }
    if (!KeyRangeNameable(setup_.key, key))
      return nothing("the key of the last row of " + settings_.output + " cannot be named in a condition");
    resumeKey_ = key;
    resumeLine_ = point.lastLine;
    return kTableDumpDone;
  }

  // A key field's value as written made into RFC_READ_TABLE's text: back
  // into the system's code page, dates and times of csv and jsonl without
  // their separators.
  bool keyText(const KeyField &field, const std::string &written, bool null, std::string *text) {
    CharsetStatus status = CharsetStatus::kDone;
    if (settings_.format == kRowFormatJsonl) {
      if (!fromUtf8(written, text))
        return false;
    } else if (!toSystem(written, *text, &status)) {
      return false;
    }
    if (null)
      text->clear();
    if (settings_.format != kRowFormatDelimited && (field.type == 'D' || field.type == 'T'))
      text->erase(std::remove(text->begin(), text->end(), field.type == 'D' ? '-' : ':'), text->end());
    return true;
  }

  // UTF-8 of characters of ISO-8859-1 (as the jsonl writer makes it) back
  // to single bytes; false for anything else.
  static bool fromUtf8(const std::string &utf8, std::string *latin1) {
    latin1->clear();
    for (size_t i = 0; i < utf8.size(); ++i) {
      auto c = static_cast<unsigned char>(utf8[i]);
      if (c < 0x80) {
        *latin1 += static_cast<char>(c);
        continue;
      }
      auto next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
      if ((c != 0xC2 && c != 0xC3) || (next & 0xC0) != 0x80)
        return false;
      *latin1 += static_cast<char>(((c & 0x03) << 6) | (next & 0x3F));
      ++i;
    }
    return true;
  }

  // ---------------------------------------------------------------------
  // Reading and writing.

  // The next row: one of this thread's session, to render, or a line that
  // a later range's thread rendered; false at the end and on failure.
  bool nextRow(ParallelRow *got) {
    if (parallel_)
      return parallel_->Next(got);
    got->row = emptyRange_ ? nullptr : main_.Next();
    return got->row != nullptr;
  }
  bool readFailed() const { return parallel_ ? parallel_->Failed() : main_.Failed(); }
  const std::string &readProblem() const { return parallel_ ? parallel_->Problem() : main_.Problem(); }

  // The resumed file's last row is read again first: it must be the
  // table's row with that key, as this run writes it, or the file is not
  // what the run would go on with.
  int checkResumedRow() {
    ParallelRow got;
    bool have = nextRow(&got);
    if (!have && readFailed())
      return nothing(readProblem());
    std::string line;
    if (!have || !appendLine(got, line, false) || line != resumeLine_)
      return nothing("the last row of " + settings_.output +
                     " is not the table's row with its key as these options write it (another table, "
                     "other options, or the row changed since)");
    return kTableDumpDone;
  }

  int extract() {
    DumpProgress progress(err_);
    uint64_t rows = 0;
    bool opened = false;
    if (resumeKey_)
      if (int result = checkResumedRow(); result != kTableDumpDone)
        return result;
    while (true) {
      if (settings_.maxRows && rowsBefore_ + rows >= *settings_.maxRows)
        break;
      ParallelRow got;
      bool have = nextRow(&got);
      if (!have && readFailed())
        return stopped(readProblem());
      if (!opened) {
        if (int result = start(); result != kTableDumpDone)
          return result;
        opened = true;
      }
      if (!have)
        break;
      if (!appendLine(got, output_.Buffer(), true))
        return stopped(unwritableText(rows + 1));
      output_.EndRow();
      ++rows;
      if (!output_.Flush(false))
        return stopped(output_.Failure());
      progress.Update(rows);
    }
    if (parallel_)
      parallel_->Stop();
    if (!opened && start() != kTableDumpDone)
      return kTableDumpNothing;
    progress.Finish(rows);
    if (!output_.Finish())
      return stopped(output_.Failure());
    return reportLost() ? kTableDumpPartial : kTableDumpDone;
  }

  // Opens the output once the first answer is in, so that a refused
  // condition leaves no file behind; writes the header. A resumed file is
  // written in place behind its whole lines.
  int start() {
    std::string problem;
    if (settings_.resume ? !output_.OpenToGoOn(settings_.output, keep_, &problem)
                         : !output_.Open(settings_.output, &problem))
      return nothing(problem);
    if (settings_.header && keep_ == 0)
      RowWriterAppendHeader(writer_, output_.Buffer());
    return keepState();
  }

  // Appends the line of the row got to line: rendered here, or as its
  // range's thread rendered it; false, with nothing appended, when a text
  // cannot be written in the user's character set (unwritableColumn_ names
  // its field). count: count the numbers R/3 could not write.
  bool appendLine(const ParallelRow &got, std::string &line, bool count) {
    if (got.row)
      return renderRow(got.row, line, count);
    if (got.unwritable >= 0) {
      unwritableColumn_ = static_cast<size_t>(got.unwritable);
      return false;
    }
    line.append(got.line);
    if (count)
      countLost(*got.lost);
    return true;
  }

  // Appends the row's line to line; false, with nothing appended, when a
  // text cannot be written in the user's character set. csv and jsonl
  // write typed values (dictionary/typed_value.h) and, when count, count the
  // numbers R/3 could not write.
  bool renderRow(const char *row, std::string &line, bool count) {
    if (!render_->Render(row, line)) {
      unwritableColumn_ = render_->UnwritableColumn();
      return false;
    }
    if (count)
      countLost(render_->LostColumns());
    return true;
  }

  void countLost(const std::vector<uint16_t> &columns) {
    for (uint16_t column : columns)
      ++lost_[column];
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
                   columns_[i].name.c_str(), static_cast<unsigned long long>(lost_[i]),
                   settings_.format == kRowFormatJsonl ? "null" : "empty fields");
      any = true;
    }
    return any;
  }

  std::string unwritableText(uint64_t row) {
    return "the text of field " + columns_[unwritableColumn_].name + " in row " +
           std::to_string(row) + " holds a character that " + CharsetUserName(charset_) +
           " cannot hold";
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
  std::FILE *out_; // standard output
  std::FILE *err_;
  RangeReaderSetup setup_;
  RangeReader main_;                   // the first session: owns it and its DataTable
  std::unique_ptr<ParallelRead> parallel_;
  Session *session_ = nullptr;         // main_'s
  DataTable *dataTable_ = nullptr;     // main_'s
  std::string condition_;              // the user's, in the system's code page
  std::optional<KeyValue> resumeKey_;  // the resumed file's last key
  std::string resumeLine_;             // and its last row as written
  uint64_t keep_ = 0;                  // bytes of the resumed file that stay
  uint64_t rowsBefore_ = 0;            // and the rows among them
  bool stateKept_ = false;             // this run wrote the resume state
  bool emptyRange_ = false;            // the partition holds no row
  std::vector<RowColumn> columns_;     // kept whole across a retry, names included
  std::string codePage_;               // the system's SAP code page, as the logon reports it
  Charset *charset_ = nullptr;         // the user's character set against the system's
  std::vector<char> types_;            // csv and jsonl: each column's ABAP type letter
  RowRenderSetup renderSetup_;         // how every session's rows become lines
  std::unique_ptr<RowRender> render_;  // the rows of this thread's session, as lines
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
  CharsetReportMissingLocale(err, "vortel-table: warning: ");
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
  case kTableDumpScanVersion:
    return VersionWrite(out, "vortel-table") ? kTableDumpDone : kTableDumpNothing;
  case kTableDumpScanRefused:
    return kTableDumpNothing;
  case kTableDumpScanRun:
    break;
  }
  return TableDumpRun(settings, out, err);
}
