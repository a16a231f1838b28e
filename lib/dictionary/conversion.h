// Conversion: field values in the RFC library's internal form <-> text.
//
// A value is `length` bytes laid out by an RFC type code (core/rfc_binding.h)
// and a number of decimals. ConversionToText is used for everything printed
// or written to data files, ConversionFromText for every value that comes
// from the command line or an input table file.
//
// Ownership: the caller owns the values and texts it passes in; the text that
// ConversionToText returns is new and belongs to the caller (AllocatorFree).
//
// Numbers are read in decimal notation: leading white space, an optional
// sign, digits with an optional decimal point, an optional exponent. A minus
// written after the number, as R/3 writes negatives (5-, 1.24140-), makes it
// negative too. Packed numbers are converted digit by digit in both
// directions, so every digit of a 16-byte field (31 digits) survives.
#ifndef VORTEL_DICTIONARY_CONVERSION_H
#define VORTEL_DICTIONARY_CONVERSION_H

#include <cstddef>
#include <cstdint>

// A new text for the value, or null: kErrorConversionArgument for a null value;
// kErrorAllocatorAlloc when memory runs out;
// no code for the table type, codes above 10, a float whose length is not 8 and
// an integer whose length is not 4, 2 or 1 (none of these has a text form).
//   character, date, time, numeric text: the bytes without trailing white space
//   packed: "%f" shape, six digits after the point (as many as the field has
//           decimals when that is more, so no digit is lost), halves away
//           from zero, "-" when the sign half-byte is D; a value of length 0
//           reads 0.000000
//   raw bytes: two upper-case hexadecimal digits per byte
//   float: "%32.17g"; integers: plain decimal
char *ConversionToText(const void *value, uint32_t type, uint32_t length, uint32_t decimals);

// What ConversionCheckText finds in a text meant for a field.
enum class ConversionTextCheck {
  kTaken,   // ConversionFromText stores it
  kTooLong, // it goes on past the field with something other than blanks
  kInvalid, // it is not of the form the type takes
  kNoMemory, // memory ran out while reading it (kErrorAllocatorAlloc recorded)
};

// Whether ConversionFromText takes text for a field of this type and length,
// read the same way:
//   character, table type, codes above 10: any characters; beyond `length`
//       only blanks;
//   numeric text, date, time: digits only, at most `length` of them, then
//       only blanks (a blank or other character among the digits would
//       change when the value is written out and read back);
//   raw bytes: hexadecimal digits, at most 2 x `length`, then only blanks;
//   packed, float, integers: empty or blanks (read as 0), or one number as
//       described above with nothing but blanks after it; a float text whose
//       value lies beyond the double range (1e999) is invalid.
ConversionTextCheck ConversionCheckText(uint32_t type, uint32_t length, const char *text);

// The most characters that a text for such a field may hold before its
// blanks (twice the length for raw bytes); 0 for the numbers, whose texts
// have no bound of their field's.
uint64_t ConversionTextLimit(uint32_t type, uint32_t length);

// Whether a number text that ConversionCheckText takes keeps its value in a
// field of this type, length and decimals, once rounded to the field's
// decimals (halves away from zero) as ConversionFromText rounds it: 1, or 0
// where ConversionFromText would clamp it (integers beyond -2147483648 to
// 2147483647, -32768 to 32767 or 0 to 255; a packed number of more than
// 2 x length - 1 digits); -1 when memory ran out (kErrorAllocatorAlloc). Other
// types and floats: 1. A null text: 0.
int ConversionFitsField(uint32_t type, uint32_t length, uint32_t decimals, const char *text);

// Writes text into the length bytes at destination; 1, or 0:
// kErrorConversionArgument for a null destination or text; kErrorAllocatorAlloc
// when memory runs out (the destination may then be half written); no code for a text
// that ConversionCheckText does not find taken, a packed field of length 0, a
// float whose length is not 8 and an integer whose length is not 4, 2 or 1
// (nothing is written for any of these). A value so written gives the same
// bytes when its text (ConversionToText) is written back over the type's
// initial value. Integers are rounded (halves away from zero) and clamped to
// their range; a packed number too long for its field becomes the field's
// largest magnitude with the input's sign; a packed value that rounds to 0
// is positive.
int ConversionFromText(void *destination, uint32_t type, uint32_t length, uint32_t decimals,
                       const char *text);

// The byte that a field of a scalar type starts with: blank for character,
// "0" for date, time and numeric text, 0x00 for packed, raw bytes, float and
// the integers. The table type (5) and codes above 10 have no initial value
// of their own: they get `other`, which the caller chooses (a parameter
// fills them with 0x00, a new internal-table row with blanks).
unsigned char ConversionInitialByte(uint32_t type, unsigned char other);

// The number held by a 4-, 2- or 1-byte integer field (type 8, 9 or 10) of
// length bytes: its first 4, 2 or 1 bytes; 0 when the value is shorter than
// the type's size or the type is no binary integer, so nothing outside the
// value is ever read.
int32_t ConversionIntFromBytes(const void *bytes, uint32_t type, uint32_t length);

// Fills length bytes at buffer with ConversionInitialByte(type, other).
void ConversionFillInitial(uint32_t type, void *buffer, size_t length, unsigned char other = 0x00);

// Whether values of this type and length have a text form: every scalar
// type but a binary number of a length other than its own. For the others
// (the table type, codes above the scalar ones) ConversionToText gives no
// text and records nothing, so a caller tells them from memory running out.
bool ConversionHasTextForm(uint32_t type, uint32_t length);

#endif
