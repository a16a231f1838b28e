// ImportValue: one value for an import parameter, as -I gives it
// (parameter=value or parameter.element=value) and -j hands it on, checked
// by ValueCheckConvert and stored into the parameter before the call.
//
// Owns: nothing; the caller keeps the function, the texts and the stream.
#ifndef VORTEL_DRIVER_IMPORT_VALUE_H
#define VORTEL_DRIVER_IMPORT_VALUE_H

#include "driver/value_check.h"
#include "function/function.h"

// Stores value into the import parameter that name (parameter or
// parameter.element) names. An element part counts only for a parameter
// typed by a structure; a scalar takes the value whole, and a structure
// named without an element takes it as one text over its fields' initial
// values. The value replaces the whole field. 1, or 0 after one message on
// input.err: "ERROR: Unknown parameter %s.\n" (the parameter part),
// "ERROR: Parameter %s has no field %s.\n", ValueCheckConvert's messages,
// "ERROR: Error initializing parameter %s.\n" or "No memory.\n".
int ImportValueApply(Function *function, const char *name, const char *value, const ValueInput &input);

// The field of a structured parameter that name names, or null after
// "ERROR: Parameter %s has no field %s.\n": one that the structure lacks or
// that does not lie inside the parameter's value.
const Element *ImportValueElement(Parameter *parameter, const char *name, std::FILE *err);

#endif
