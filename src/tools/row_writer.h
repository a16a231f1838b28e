// RowWriter: how vortel-table writes a row's field texts: joined by a
// delimiter as they are, as RFC 4180 CSV, or as one JSON object per line.
// The texts are appended to the caller's buffer directly, so writing a row
// allocates nothing beyond the buffer's own growth.
//
// Owns: the pieces it writes between the fields (made once by
// RowWriterCreate); the caller owns the buffer and the texts.
#ifndef VORTEL_TOOLS_ROW_WRITER_H
#define VORTEL_TOOLS_ROW_WRITER_H

#include "dictionary/typed_value.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

enum RowFormat {
  kRowFormatDelimited, // texts joined by the delimiter, unquoted
  kRowFormatCsv,       // RFC 4180: a text holding the delimiter, '"', CR or LF in quotes, quotes doubled
  kRowFormatJsonl,     // {"NAME":"text",...}: texts from ISO-8859-1 to UTF-8, escaped as JSON requires
};

// The format's name on the command line ("delimited", "csv", "jsonl"); false
// for any other name.
bool RowFormatFromName(std::string_view name, RowFormat *format);

// Why delimiter cannot serve format, or null: a CSV reader takes one
// character, and a quote or a line end would make the file ambiguous.
const char *RowFormatDelimiterProblem(RowFormat format, std::string_view delimiter);

struct RowWriter {
  RowFormat format;
  std::vector<std::string> before;  // before field i: the delimiter or "{", and the key for JSON
  std::string rowEnd;               // after the last field, with the line end
  std::string headerLine;           // the field names in the format, with the line end
  char quoteTrigger[5];             // CSV: the characters that make a text quoted
};

// The writer for the fields named, in order. delimiter is not used for
// JSON lines; lineEnd is "\n" or "\r\n".
RowWriter RowWriterCreate(RowFormat format, std::string_view delimiter, std::string_view lineEnd,
                          const std::vector<std::string> &names);

// Appends the header line: the field names for delimited and CSV; nothing
// for JSON lines, whose objects name their fields.
void RowWriterAppendHeader(const RowWriter &writer, std::string &out);

// Appends field index (from 0, in the order of the names) of a row; field 0
// starts the row.
void RowWriterAppendField(const RowWriter &writer, size_t index, std::string_view text, std::string &out);

// Appends field index as RowWriterAppendField does, written as kind says.
void RowWriterAppendValue(const RowWriter &writer, size_t index, TypedValueKind kind, std::string_view text,
                          std::string &out);

// Ends the row begun with field 0.
void RowWriterEndRow(const RowWriter &writer, std::string &out);

#endif
