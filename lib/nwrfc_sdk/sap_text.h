// SapText: the text forms of values on either side of the NW RFC API, which
// the adapter (nwrfc/) and the stand-in of the API (nwrfc_standin/) share.
//
// The system's code page is ISO-8859-1: one byte per character, each byte
// the character's code point, so a text goes to SAP_UC (UTF-16) unit by
// unit, and comes back only when every unit is at most U+00FF. A packed
// number (BCD: two digits per byte, the sign in the last half byte: B or D
// negative, any other positive) goes to the API as its decimal text
// ("-123.45"), the form the API's string access gives and takes for packed
// fields.
//
// Owns: nothing; callers own every buffer.
#ifndef VORTEL_NWRFC_SDK_SAP_TEXT_H
#define VORTEL_NWRFC_SDK_SAP_TEXT_H

#include "nwrfc_sdk/nwrfc_api.h"

#include <cstddef>
#include <string>

// count bytes of ISO-8859-1 into count SAP_UC units.
void SapTextFromLatin1(const char *bytes, size_t count, SAP_UC *units);

// count SAP_UC units into count bytes of ISO-8859-1; false when a unit
// lies beyond U+00FF (*bad then is its index; bytes before it are written).
bool SapTextToLatin1(const SAP_UC *units, size_t count, char *bytes, size_t *bad);

// A terminated SAP_UC text of an ASCII or ISO-8859-1 string.
std::u16string SapTextOf(const std::string &latin1);

// The decimal text of length bytes of packed number with decimals places:
// an optional '-', digits without leading zeros (one before the point at
// least), and the point with decimals digits when decimals > 0. false when
// a half byte before the sign is not a digit.
bool SapTextFromPacked(const unsigned char *packed, size_t length, unsigned decimals,
                       std::string *text);

// Parses a decimal text ("-12.5", "+3", " 7 ") into length bytes of packed
// number with decimals places. false when the text is not a number, has
// more decimal places than decimals (other than trailing zeros), or does not
// fit length bytes.
bool SapTextToPacked(const std::string &text, unsigned decimals, unsigned char *packed,
                     size_t length);

#endif
