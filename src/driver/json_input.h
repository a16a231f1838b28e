// JsonInput: -j, the values of a call from one JSON object, as a script
// writes them: each member names an import parameter (a scalar's value as a
// string or a number, a structure as an object of its fields) or a table
// parameter (an array of objects, one per row, appended in order). null
// leaves a field at its initial value; a date may be given as YYYY-MM-DD and
// a time as HH:MM:SS, as -J writes them. Every value goes through
// ValueCheckConvert from UTF-8, so it is checked as an -I value or an input
// table line is. A parameter or table that -I or -T r= also fills, and a
// member named twice in one object in two letter cases, are refused: which
// value was meant is not known.
//
// Owns: nothing after the call returns; a file it opens it closes (standard
// input is left open). The caller keeps the function, the requests, the
// converter and the streams.
#ifndef VORTEL_DRIVER_JSON_INPUT_H
#define VORTEL_DRIVER_JSON_INPUT_H

#include "core/json.h"
#include "driver/options.h"
#include "driver/value_check.h"
#include "function/function.h"

#include <cstdint>
#include <cstdio>

// What -j reads, in bytes: a document as large as the largest request a
// call can send (a served system takes at most 1 GiB); a string or number
// of at most 1 MiB, more than any field takes, as for a line of an input
// file; and a parameter or one row spanning at most 2 MiB of the document.
// The document is read a piece at a time and each member and each table row
// is stored as it comes, so memory follows the rows built, as for an input
// file, not the document's size.
constexpr JsonReadLimits kJsonInputLimits{1073741824, 1048576, 2097152};

struct JsonInputContext {
  const Request *importRequests; // -I, for the values given twice
  const Request *tableRequests;  // -T, whose r= files fill tables
  std::FILE *standardInput;      // what the file name "-" reads
  ValueInput input;              // messages, and the converter from UTF-8 to the system's code page
};

// Reads the file name ('-': standard input) and stores its values. 1, or 0
// after one message on context.input.err: "ERROR: Cannot open file %s.\n",
// "ERROR: Cannot read file %s.\n", "ERROR: File %s is no JSON: <why>.\n",
// "ERROR: File %s is longer than 1073741824 bytes, the most -j takes.\n",
// "ERROR: File %s holds a string or number longer than 1048576 bytes
// (byte N), the most -j takes.\n", "ERROR: File %s holds a parameter or row
// longer than 2097152 bytes (byte N), the most -j takes.\n",
// "ERROR: File %s holds <kind>, not an object of parameters.\n",
// "ERROR: File %s names [field ]%s[ of ...] twice, as \"%s\" and \"%s\":
// names do not depend on case.\n" (one member under two letter cases),
// "ERROR: File %s names %s, which is no import or table parameter of %s.\n",
// "ERROR: Parameter %s is given both by -j and by -I.\n",
// "ERROR: Table %s is given both by -j and by -T r=.\n",
// "ERROR: Value for ... is <kind>, not <what it takes>.\n" (a value of the
// wrong shape), "ERROR: Value for ... holds a NUL byte.\n",
// "ERROR: Table %s has no field %s.\n", ImportValueApply's and
// InputTableStoreValue's messages, or "No memory.\n".
int JsonInputApply(Function *function, const char *name, const JsonInputContext &context);

#endif
