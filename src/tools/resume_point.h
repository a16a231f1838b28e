// ResumePoint: where an output file of vortel-table that ends early goes
// on. The file holds whole lines and, after a killed run, perhaps part of
// one more: that part is to be cut off. The last whole line is the last row
// written (unless it is the header), and its fields' texts, read back by the
// file's format, name the key after which the read goes on.
//
// Owns: nothing; the caller owns the result.
#ifndef VORTEL_TOOLS_RESUME_POINT_H
#define VORTEL_TOOLS_RESUME_POINT_H

#include "tools/row_writer.h"

#include <cstdint>
#include <string>
#include <vector>

struct ResumePoint {
  bool exists = false;            // the file is there
  uint64_t keep = 0;              // its bytes up to the end of the last whole line
  bool hasRow = false;            // a row is among them (not only the header)
  std::string lastLine;           // the last row as written, with its line end
  std::vector<std::string> texts; // its fields' texts as written (jsonl: UTF-8, unescaped)
  std::vector<bool> nulls;        // jsonl: the field was null
};

// Reads the end of the file at path written as format with delimiter and
// the line end (crlf or not); headerLine is the header's line as written
// ("" without one); columns is the number of fields of a row. false with
// *problem set when the file cannot be read or its last line is no row of
// that form.
bool ResumePointRead(const std::string &path, RowFormat format, const std::string &delimiter, bool crlf,
                     const std::string &headerLine, size_t columns, ResumePoint *point, std::string *problem);

// A JSON line's object as texts by field, in order; false when it is not
// one object of strings, numbers, true, false and null.
bool ResumePointParseJson(const std::string &line, std::vector<std::string> *texts, std::vector<bool> *nulls);

// A CSV record on one line; false for a quote left open.
bool ResumePointParseCsv(const std::string &line, char delimiter, std::vector<std::string> *texts);

#endif
