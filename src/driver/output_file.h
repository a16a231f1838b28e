// OutputFile: the structure description file and the data file of one -T
// or -O request, written after the call.
//
// The structure description file has one line per field: name, length,
// offset, decimals, RFC type code and total length, each followed by a
// comma, then the field's label (its own text, or its long text in the
// logon language, or nothing). The data file holds the values as delimited
// text, one line per row, or, when the delimiter is a blank, the raw bytes of
// the RFC layout. A file name beginning with '-' stands for standard output,
// which is flushed after each file and stays open, so that several files of
// one run may all go there in the order they are written. Labels and
// delimited values are written in the user's character set; the binary form
// keeps the system's bytes.
//
// Owns: nothing after a call returns; every file it opens it closes. The
// caller keeps the request, the table or parameter, the field texts and the
// streams.
#ifndef VORTEL_DRIVER_OUTPUT_FILE_H
#define VORTEL_DRIVER_OUTPUT_FILE_H

#include "core/charset.h"
#include "dictionary/table.h"
#include "driver/field_text.h"
#include "driver/options.h"
#include "function/parameter.h"

#include <cstdio>

struct OutputFileContext {
  char delimiter;            // a blank selects the binary data form
  const char *delimiterText; // the delimiter's character whole, as the user gave it
  FieldText *fieldText;      // labels in the logon language; null for none
  const Charset *charset;    // texts from the system's code page to the user's; null: unchanged
  std::FILE *standardOutput; // where the file name "-" writes
  std::FILE *err;            // messages
};

// Writes the request's structure description file (when structureFile is
// set), then its data file (when dataFile is set), from a table parameter.
// 1 when every file asked for was written whole; 0 after writing
// "ERROR: Cannot open file %s.\n" (a structure description file that cannot
// be opened also skips the data file) or "ERROR: Cannot write file %s.\n"
// (a write, flush or close failed, or a value that has a text form could not
// be read, for lack of memory) to context.err. A value without a text form
// (an internal table, a binary number of a foreign length) is a blank.
int OutputFileWriteTable(const Request *request, Table *table, const OutputFileContext &context);

// The same for an export parameter, scalar or typed by a structure.
int OutputFileWriteExport(const Request *request, Parameter *parameter,
                          const OutputFileContext &context);

// Writes size bytes as they are to the file name ('-': standard output,
// in binary mode while they are written). 1, or 0 after
// "ERROR: Cannot open file %s.\n" or "ERROR: Cannot write file %s.\n".
int OutputFileWriteBytes(const char *name, const char *bytes, size_t size, const OutputFileContext &context);

#endif
