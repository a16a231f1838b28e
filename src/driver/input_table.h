// InputTable: fills a table parameter from an input table file before the
// call.
//
// The file is text: the first line names the fields to fill, separated by
// blanks (matched to the table's fields without regard to case); every
// further line is the value of one field, the whole line without its line
// feed, taking the named fields in turn: with k names, value lines 1 to k
// fill row 1, lines k+1 to 2k row 2, and so on. Rows are appended as their
// first value arrives; fields the header leaves out keep the initial value
// of a new row. A line ends with a line feed, or a carriage return and a
// line feed (a file written on Windows); a carriage return elsewhere is
// part of its line. The header may name any number of fields in up to 65536
// characters. A value line is read no further than its field can take: a
// line that goes on past it with anything but blanks, or holds a NUL byte,
// is refused while it is read, and no line is read beyond
// kInputTableLineMost bytes, blanks included, so memory follows the rows
// built, not the file.
//
// Owns: nothing after a call returns; a file it opens it closes (standard
// input is left open). The caller keeps the table and the streams.
#ifndef VORTEL_DRIVER_INPUT_TABLE_H
#define VORTEL_DRIVER_INPUT_TABLE_H

#include "dictionary/table.h"
#include "driver/value_check.h"

#include <cstddef>
#include <cstdio>

// The most bytes of one line of an input file, its line end not counted.
constexpr size_t kInputTableLineMost = 1048576;

// Reads readFile into table; a name beginning with '-' reads
// standardInput. Every value goes through ValueCheckConvert with input (its
// character set and its stream for messages). 1 when the file was read to
// its end, else 0 after writing to input.err:
//   "ERROR: Cannot open file %s.\n"       the file cannot be opened;
//   "ERROR: Cannot read file %s.\n"       reading failed before the end;
//   "ERROR: The header of file %s names %s, which is no field of table %s.\n"
//   "ERROR: File %s ends within row %lu of table %s: no value for field %s.\n"
//                                         the values do not fill the last row;
//   ValueCheckConvert's messages           a value the field would cut,
//                                         clamp or misread;
//   "ERROR: Value for table %s field %s holds a NUL byte.\n"
//   "ERROR: The header of file %s is longer than 65536 characters.\n",
//   "ERROR: A line of file %s is longer than 1048576 bytes.\n",
//   "ERROR: The header of file %s holds a NUL byte.\n",
//   "ERROR: A line of file %s is too long or holds a NUL byte.\n"
//                                         (a line no named field takes);
//   "No memory.\n"                        a line or the names cannot be held.
int InputTableRead(Table *table, const char *readFile, std::FILE *standardInput,
                   const ValueInput &input);

// Checks text once for field (an element of table's structure) and stores
// it into that field of row (appended, with the rows before it, when the
// table is shorter); bytes is scratch of the field's length. 1, or 0 after
// ValueCheckConvert's message or
// "ERROR: Error initializing input table parameters.\n".
int InputTableStoreValue(Table *table, const Element *field, unsigned char *bytes, const char *text,
                         uint32_t row, const ValueInput &input);

#endif
