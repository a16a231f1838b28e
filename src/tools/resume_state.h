// ResumeState: what a run of vortel-table that may be resumed wrote, kept
// beside its output file FILE as FILE.vortel-resume: the table, the fields,
// the condition, the format, delimiter, header and line end, the system's
// code page and the locale's character set, the row limit, and (once the
// run stopped) the rows in the file and the key of its last row. A run to
// a file writes it before its first row and removes it when it ends with
// every row written; a run that stops leaves it, with the rows and key the
// file then holds. --resume compares it with its own options before it
// touches the file. After a killed run the rows and key are not the file's
// last: the file itself says how far it got.
//
// The record is text, one "name=value" line each after a first line that
// names it; values are written with backslash, CR, LF and every control
// byte escaped (\\, \r, \n, \xNN), so that any condition fits one line.
//
// Owns: nothing; the caller owns the records.
#ifndef VORTEL_TOOLS_RESUME_STATE_H
#define VORTEL_TOOLS_RESUME_STATE_H

#include "tools/row_writer.h"

#include <cstdint>
#include <string>
#include <vector>

struct ResumeState {
  std::string table;
  std::string fields;     // as given to -f, joined by ","; "" for every field
  std::string where;
  std::string format;     // delimited, csv or jsonl
  std::string delimiter;
  bool header = false;
  std::string lineEnd;    // lf or crlf
  std::string codePage;   // the system's SAP code page
  std::string charset;    // the locale's character set
  std::string rowLimit;   // -n, or "none"
  uint64_t rows = 0;      // rows in the file when the run stopped
  std::string lastKey;    // the key fields of its last row, "NAME=value" joined by ", "
};

// Where the record of the output file path lies.
std::string ResumeStatePath(const std::string &output);

// Writes state for output (replacing the record before); false with
// *problem set.
bool ResumeStateWrite(const std::string &output, const ResumeState &state, std::string *problem);

// Reads the record of output into *state. *found false (and true returned)
// when there is none; false with *problem set when it cannot be read or is
// no record of this kind.
bool ResumeStateRead(const std::string &output, ResumeState *state, bool *found, std::string *problem);

// Removes the record of output, if any.
void ResumeStateRemove(const std::string &output);

// The first option in which the run now differs from the one recorded, in
// words ("the condition (--where) was \"A\", now \"B\""); "" when none does.
std::string ResumeStateDifference(const ResumeState &recorded, const ResumeState &now);

// The rows among the first bytes of the file at path written as format:
// its lines, without a header line (headerLine, "" when none) at its start,
// in CSV without the line ends inside quotes. -1 when it cannot be read.
int64_t ResumeStateCountRows(const std::string &path, uint64_t bytes, RowFormat format,
                             const std::string &headerLine);

#endif
