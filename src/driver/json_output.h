// JsonOutput: -J, the whole result of a call as one JSON object for a
// script: every export parameter under its name (a scalar as a string or a
// number, a structure as an object of its fields) and every table parameter
// (an array of objects, one per row), in the order the interface names
// them. Values are typed as vortel-table's JSON lines
// (dictionary/typed_value.h): numbers as JSON numbers with their exact
// digits, dates and times in ISO form or null when initial, raw bytes as
// hexadecimal digits, texts as UTF-8 strings (converted from the system's
// code page by the charset given, whose user side is UTF-8). A value
// without a text form (a nested table) is null.
//
// Owns: nothing after the call returns. The caller keeps the function, the
// charset and the streams.
#ifndef VORTEL_DRIVER_JSON_OUTPUT_H
#define VORTEL_DRIVER_JSON_OUTPUT_H

#include "driver/output_file.h"
#include "function/function.h"

// Writes the object, ended by a line feed, to the file named ('-':
// context.standardOutput). 1, or 0 after OutputFileWriteBytes' messages
// (memory running out is "ERROR: Cannot write file %s.\n" too) or
// "ERROR: A text for file %s cannot be written as UTF-8.\n" on context.err.
int JsonOutputWrite(Function *function, const char *name, const OutputFileContext &context);

#endif
