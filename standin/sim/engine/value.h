// SimValue: reading and writing the fields of a value or row that lies in
// a layout (wire/wire.h), for the function modules of the simulated system.
//
// A field name selects a field of a structured layout (exact, upper case);
// an empty name selects a scalar value whole. Every access stays inside the
// field and the value; an unknown field reads as empty or 0 and is not
// written.
//
// Owns: nothing; callers own the bytes.
#ifndef VORTEL_SIM_ENGINE_VALUE_H
#define VORTEL_SIM_ENGINE_VALUE_H

#include "wire/wire.h"

#include <cstdint>
#include <string>
#include <string_view>

// The field of layout named field, as offset, length and type; false when
// there is none. An empty name gives the whole scalar value.
bool SimValueFind(const WireLayout &layout, std::string_view field, WireField *found);

// Text of a field: characters without trailing blanks; integers, numeric
// text and packed numbers as decimal digits; raw bytes as hexadecimal.
std::string SimValueText(const WireLayout &layout, const char *value, std::string_view field);

// Writes text into a field: characters left-aligned, blank-padded and cut;
// numeric text right-aligned with "0"; integers and packed numbers from a
// decimal text. false when the field is unknown.
bool SimValueSetText(const WireLayout &layout, char *value, std::string_view field,
                     std::string_view text);

// An integer field (I, s, b), numeric text or packed number read as a number.
int64_t SimValueInt(const WireLayout &layout, const char *value, std::string_view field);

// Writes a number into an integer, numeric-text, packed or character field.
bool SimValueSetInt(const WireLayout &layout, char *value, std::string_view field, int64_t number);

#endif
