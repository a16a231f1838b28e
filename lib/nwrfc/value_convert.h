// NwrfcValueConvert: the binding's values into the NW RFC API's containers
// and back, by typed setters and getters.
//
// The binding's side holds a value as the system holds it, in the system's
// single-byte code page, in the layout the caller gave (a scalar type code
// and length, or an installed structure). The API's side is a field of a
// container (a function's parameter, a structure's or a table row's field),
// whose type, length and decimals its description gives. A value goes by
// the classic marshal rules (wire/marshal.h) to the API field's own type and
// length first, so that cutting and padding stay as with the classic
// library, and then through the setter of that type:
//   CHAR  RfcSetChars, ISO-8859-1 to UTF-16 unit by unit
//   NUM   RfcSetNum      DATE RfcSetDate      TIME RfcSetTime
//   BCD   RfcSetString with the decimal text (31 digits at most)
//   BYTE  RfcSetBytes    FLOAT RfcSetFloat
//   INT, INT2, INT1, INT8  RfcSetInt, RfcSetInt2, RfcSetInt1, RfcSetInt8
//   STRING, DECF16, DECF34, UTCLONG  RfcSetString with the binding's bytes as
//                        text (trailing blanks dropped); back blank-padded, a
//                        text longer than the binding's field refused
// and back through the getter of that type. A structured value goes field by
// field by name (in exact case, as SAP's library matches names); an API
// field the binding's layout does not name keeps its value (sending) and a
// binding field the API does not know takes its initial value (receiving),
// as the releases' row layouts differ. A parameter the function's
// description does not have is refused naming it (RFC_NOT_FOUND). A structure or table row that the caller gives
// as plain bytes lies by the system's offsets, which the API's description
// gives (nucOffset, nucLength); its deep fields (STRING, XSTRING, a
// structure or table) are no part of those bytes and are left out.
// A text from the API with a character that ISO-8859-1 cannot hold is an
// error naming the field (RFC_CONVERSION_FAILURE), never a replaced
// character.
//
// Owns: nothing; callers own the containers and the buffers.
#ifndef VORTEL_NWRFC_VALUE_CONVERT_H
#define VORTEL_NWRFC_VALUE_CONVERT_H

#include "nwrfc_sdk/nwrfc_api.h"
#include "wire/wire.h"

#include <string>

// The key of the binding's error record for a value that does not convert.
constexpr const char *kNwrfcKeyConversion = "RFC_CONVERSION_FAILURE";

// Where a value lives: a function's parameter or a structure's field.
struct NwrfcPlace {
  DATA_CONTAINER_HANDLE container;
  bool function; // container is a function handle
  std::string name;
  std::string shown; // the name in messages (PARAM-FIELD)
};

// Puts length bytes of layout into place; false with the binding's error
// record set.
bool NwrfcValuePut(const NwrfcPlace &place, const WireLayout &layout, const char *bytes,
                   size_t length);

// Gets place into length bytes of layout; false with the error record set.
bool NwrfcValueGet(const NwrfcPlace &place, const WireLayout &layout, char *bytes, size_t length);

// Puts one table row (length bytes of layout) into container's current row
// fields; shown names the table in messages. false with the record set.
bool NwrfcRowPut(RFC_STRUCTURE_HANDLE row, const std::string &shown, const WireLayout &layout,
                 const char *bytes, size_t length);

// Gets one row into length bytes of layout; false with the record set.
bool NwrfcRowGet(RFC_STRUCTURE_HANDLE row, const std::string &shown, const WireLayout &layout,
                 char *bytes, size_t length);

// The layout of a structure or table row container as the API describes
// it, clipped to length bytes; false with the record set.
bool NwrfcRowLayout(DATA_CONTAINER_HANDLE container, uint32_t length, WireLayout *layout);

#endif
