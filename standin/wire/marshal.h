// Marshal: moves a value from the sender's layout into the receiver's.
//
// Values travel by the receiving side's lengths. A value longer than its
// destination is cut, a shorter one padded with the initial bytes of the
// destination's type:
//   C (0)           blank, left-aligned
//   D (1), T (3)    "0" digits, left-aligned
//   N (6)           right-aligned, "0" digits on the left; leading zeros
//                   may be cut, a value whose digits do not fit becomes all
//                   9s (characters into N lose their trailing blanks first)
//   P (2)           right-aligned; missing leading bytes are 0x00; a value
//                   whose digits do not fit becomes the largest magnitude of
//                   the field with its sign (all 9s)
//   I, s, b         by value between any two integer types, clamped to
//                   the destination's range
//   X (4), F (7)    zero bytes, left-aligned
// A structured value goes field by field: each destination field takes the
// source field of the same name (ignoring case), by the rules above, at its
// own offset; a destination field with no source field keeps its initial
// value. Between a structure and a scalar the bytes are copied as they lie.
// Nothing is read or written outside either value.
//
// Owns: nothing; callers own both buffers.
#ifndef VORTEL_WIRE_MARSHAL_H
#define VORTEL_WIRE_MARSHAL_H

#include "wire/wire.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Fills length bytes with the initial value of type (see above; packed:
// zero digits and the sign C).
void MarshalInitial(uint32_t type, char *destination, size_t length);

// Fills one value of layout with the initial values of its type or fields;
// bytes that no field covers become zero bytes.
void MarshalInitialLayout(const WireLayout &layout, char *destination, size_t length);

// Moves one scalar of type from into a scalar of type to.
void MarshalScalar(uint32_t fromType, const char *source, size_t sourceLength, uint32_t toType,
                   char *destination, size_t destinationLength);

// Moves one value (or row) from the sender's layout into the receiver's.
// sourceLength and destinationLength bound every access; they are normally
// the two layouts' lengths.
void MarshalValue(const WireLayout &from, const char *source, size_t sourceLength,
                  const WireLayout &to, char *destination, size_t destinationLength);

// 1 when a and b are the same name, ignoring the case of a..z (parameter,
// table and field names match so).
bool MarshalSameName(std::string_view a, std::string_view b);

// The layout cut to length bytes: fields that end beyond it are shortened,
// fields that start beyond it are dropped.
WireLayout MarshalClip(const WireLayout &layout, uint32_t length);

// The alignment of a field of an RFC type code: a float at a multiple of 8,
// a 4-byte integer at 4, a 2-byte integer at 2, everything else at 1.
uint32_t MarshalAlignment(uint32_t type);

// Lays out a structure by natural alignment: writes each field's offset
// (type and length given) and sets the layout's length to the end of the
// last field rounded up to the largest alignment. false when it would not
// fit 32 bits.
bool MarshalLayOut(WireLayout *layout);

#endif
