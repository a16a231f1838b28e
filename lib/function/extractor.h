// Extractor: readings of the value that a Parameter holds, as a new text, a
// signed 32-bit integer or, for packed numbers, a double. The parameter is
// only read.
//
// Owns: nothing. Texts returned are new and belong to the caller
// (AllocatorFree).
#ifndef VORTEL_FUNCTION_EXTRACTOR_H
#define VORTEL_FUNCTION_EXTRACTOR_H

#include "function/parameter.h"

#include <cstdint>

// A 4-byte integer in plain decimal (its first four bytes when the value is
// longer); every other type the value bytes without
// trailing white space. Null after recording kErrorExtractorArgument for a null
// parameter or one without value.
char *ExtractorGetText(Parameter *parameter);

// ExtractorIntFromBytes of the value; 0 after recording kErrorExtractorArgument
// for a null parameter or one without value.
int32_t ExtractorGetInt(Parameter *parameter);

// A packed value as a double (digits, then the decimals, then the sign D);
// 0.0 without a code for a null parameter, one without value, any type but
// packed and a value of length 0.
double ExtractorGetPacked(Parameter *parameter);

// The integer that length bytes of the given type hold: the number of a 4-,
// 2- or 1-byte integer, read from the first 4, 2 or 1 bytes (0 when length is
// shorter than the type's size); for every
// other type the leading decimal integer of the bytes (white space skipped,
// an optional sign, then digits; none give 0; beyond the 32-bit range the
// nearest limit). Never reads past length.
int32_t ExtractorIntFromBytes(const void *bytes, uint32_t type, uint32_t length);

#endif
