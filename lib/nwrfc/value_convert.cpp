// NwrfcValueConvert: typed field access between the binding's bytes and the
// NW RFC API.
#include "nwrfc/value_convert.h"

#include "nwrfc/api_error.h"
#include "nwrfc/api_table.h"
#include "nwrfc_sdk/sap_text.h"
#include "rfc/rfc_error.h"
#include "wire/marshal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// A field as the API describes it.
struct ApiField {
  // The defaults stand until describe fills the record, and callers read the record only after
  // describe reports the name known.
  RFCTYPE type = RFCTYPE_NULL;
  unsigned length = 0; // bytes in the system's code page
  // Only BCD uses this: it is the number of places after the decimal point when a packed value is
  // turned into decimal text or back.
  unsigned decimals = 0;
};

// Records a conversion error in the program group whose text starts with the shown name, as in
// "PARAM-FIELD: the value is no packed number". It returns false so that a caller can return its
// result directly.
bool refuse(const std::string &shown, const std::string &why) {
  RfcErrorStore(kRfcGroupProgram, kNwrfcKeyConversion, shown + ": " + why);
  return false;
}

// Hands the API's error info on to the binding's record and returns false. The form rc == RFC_OK
// || apiFailed(info) touches the record only when a call fails.
bool apiFailed(const RFC_ERROR_INFO &info) {
  NwrfcApiErrorStore(info);
  return false;
}

// The API's description of place; *known false when the API has no such
// parameter or field. false (error record set) when place cannot be
// described at all.
bool describe(const NwrfcPlace &place, ApiField *field, bool *known) {
  RFC_ERROR_INFO info{};
  std::u16string name = SapTextOf(place.name);
  *known = false;
  // A function container is looked up among the parameters of its description. Any other container
  // is a structure or a table row, whose name is looked up among the fields of its type.
  if (place.function) {
    RFC_FUNCTION_DESC_HANDLE desc = NwrfcApi().RfcDescribeFunction(place.container, &info);
    if (desc == nullptr)
      return apiFailed(info);
    RFC_PARAMETER_DESC p;
    // Any result other than RFC_OK from the lookup counts as an unknown name, not as a failure. It
    // returns true with *known still false, and NwrfcValuePut or NwrfcValueGet then choose between
    // refusing the name and skipping it.
    if (NwrfcApi().RfcGetParameterDescByName(desc, name.c_str(), &p, &info) != RFC_OK)
      return true;
    *field = {p.type, p.nucLength, p.decimals};
  } else {
    RFC_TYPE_DESC_HANDLE type = NwrfcApi().RfcDescribeType(place.container, &info);
    if (type == nullptr)
      return apiFailed(info);
    RFC_FIELD_DESC f;
    if (NwrfcApi().RfcGetFieldDescByName(type, name.c_str(), &f, &info) != RFC_OK)
      return true;
    *field = {f.type, f.nucLength, f.decimals};
  }
  *known = true;
  return true;
}

// These four types go through the API as runs of UTF-16 units. Each unit corresponds to one byte
// of the system's code page.
bool isText(RFCTYPE type) {
  return type == RFCTYPE_CHAR || type == RFCTYPE_NUM || type == RFCTYPE_DATE ||
         type == RFCTYPE_TIME;
}

// The units a text setter or getter of type reads or writes: a date 8, a
// time 6, any other text its length.
size_t textUnits(RFCTYPE type, unsigned length) {
  return type == RFCTYPE_DATE ? 8 : type == RFCTYPE_TIME ? 6 : length;
}

RFC_RC setText(const NwrfcPlace &p, const std::u16string &name, const ApiField &f,
               const char *system, RFC_ERROR_INFO *info) {
  // The buffer is filled with '0' first, so that a date or time described shorter than its fixed
  // size keeps zero digits in the units not copied. For example, a DATE of length 6 sends its 6
  // bytes followed by "00".
  std::u16string units(textUnits(f.type, f.length), u'0');
  // At most f.length bytes of system are read, and no more units than the buffer holds are
  // written.
  SapTextFromLatin1(system, std::min<size_t>(f.length, units.size()), units.data());
  switch (f.type) {
  case RFCTYPE_DATE:
    return NwrfcApi().RfcSetDate(p.container, name.c_str(), units.data(), info);
  case RFCTYPE_TIME:
    return NwrfcApi().RfcSetTime(p.container, name.c_str(), units.data(), info);
  case RFCTYPE_NUM:
    // NUM and CHAR pass the described length as the unit count. The date and time setters take
    // their fixed-size arrays with no count.
    return NwrfcApi().RfcSetNum(p.container, name.c_str(), units.data(), f.length, info);
  default:
    return NwrfcApi().RfcSetChars(p.container, name.c_str(), units.data(), f.length, info);
  }
}

// Puts the system's bytes of field f (f.length of them) through the
// setter of its type.
bool putScalar(const NwrfcPlace &p, const ApiField &f, const char *system) {
  // The name is converted once and reused by whichever setter the type selects.
  std::u16string name = SapTextOf(p.name);
  RFC_ERROR_INFO info{};
  RFC_RC rc;
  if (isText(f.type)) {
    rc = setText(p, name, f, system, &info);
  } else if (f.type == RFCTYPE_BCD) {
    // A packed value becomes decimal text with f.decimals places and is sent as a string. Bytes
    // that are not a valid packed number are refused before the API sees them.
    std::string text;
    if (!SapTextFromPacked(reinterpret_cast<const unsigned char *>(system), f.length, f.decimals,
                           &text))
      return refuse(p.shown, "the value is no packed number");
    rc = NwrfcApi().RfcSetString(p.container, name.c_str(), SapTextOf(text).c_str(),
                      static_cast<unsigned>(text.size()), &info);
  } else if (f.type == RFCTYPE_BYTE) {
    rc = NwrfcApi().RfcSetBytes(p.container, name.c_str(), reinterpret_cast<const SAP_RAW *>(system),
                     f.length, &info);
  } else if (f.type == RFCTYPE_FLOAT && f.length == sizeof(RFC_FLOAT)) {
    RFC_FLOAT v;
    std::memcpy(&v, system, sizeof v);
    rc = NwrfcApi().RfcSetFloat(p.container, name.c_str(), v, &info);
  } else if (f.type == RFCTYPE_INT && f.length == sizeof(RFC_INT)) {
    RFC_INT v;
    std::memcpy(&v, system, sizeof v);
    rc = NwrfcApi().RfcSetInt(p.container, name.c_str(), v, &info);
  } else if (f.type == RFCTYPE_INT2 && f.length == sizeof(RFC_INT2)) {
    RFC_INT2 v;
    std::memcpy(&v, system, sizeof v);
    rc = NwrfcApi().RfcSetInt2(p.container, name.c_str(), v, &info);
  } else if (f.type == RFCTYPE_INT1 && f.length == sizeof(RFC_INT1)) {
    // A one-byte integer is read directly from the first byte.
    rc = NwrfcApi().RfcSetInt1(p.container, name.c_str(), static_cast<RFC_INT1>(system[0]), &info);
  } else if (f.type == RFCTYPE_INT8 && f.length == sizeof(RFC_INT8)) {
    RFC_INT8 v;
    std::memcpy(&v, system, sizeof v);
    rc = NwrfcApi().RfcSetInt8(p.container, name.c_str(), v, &info);
  } else {
    // For example, a FLOAT described with 4 bytes is refused with the text "type 7 of length 4 is
    // not supported".
    return refuse(p.shown, "type " + std::to_string(f.type) + " of length " +
                               std::to_string(f.length) + " is not supported");
  }
  return rc == RFC_OK || apiFailed(info);
}

// count units of the API's text into the system's code page; a character
// it cannot hold is refused naming the field, never replaced.
bool toSystem(const NwrfcPlace &p, const SAP_UC *units, size_t count, char *system) {
  // On failure, bad is the index of the first unit that the code page cannot hold.
  size_t bad = 0;
  if (SapTextToLatin1(units, count, system, &bad))
    return true;
  char code[16];
  // The position is reported from one: a bad unit U+0100 at index 2 is reported as "character
  // U+0100 at position 3".
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(units[bad]));
  return refuse(p.shown, std::string("character ") + code + " at position " +
                             std::to_string(bad + 1) +
                             " cannot be held in the system's code page (ISO-8859-1)");
}

bool getText(const NwrfcPlace &p, const std::u16string &name, const ApiField &f, char *system) {
  // The buffer has the getter's own size (8 for a date, 6 for a time). Only the first
  // min(f.length, size) units are converted into the f.length system bytes.
  std::u16string units(textUnits(f.type, f.length), u' ');
  RFC_ERROR_INFO info{};
  RFC_RC rc;
  switch (f.type) {
  case RFCTYPE_DATE:
    rc = NwrfcApi().RfcGetDate(p.container, name.c_str(), units.data(), &info);
    break;
  case RFCTYPE_TIME:
    rc = NwrfcApi().RfcGetTime(p.container, name.c_str(), units.data(), &info);
    break;
  case RFCTYPE_NUM:
    rc = NwrfcApi().RfcGetNum(p.container, name.c_str(), units.data(), f.length, &info);
    break;
  default:
    rc = NwrfcApi().RfcGetChars(p.container, name.c_str(), units.data(), f.length, &info);
    break;
  }
  // The result is checked before any conversion, so a failed getter's buffer is never copied into
  // system.
  if (rc != RFC_OK)
    return apiFailed(info);
  size_t n = std::min<size_t>(f.length, units.size());
  return toSystem(p, units.data(), n, system);
}

// Gets field f through the getter of its type into f.length bytes.
bool getScalar(const NwrfcPlace &p, const ApiField &f, char *system) {
  std::u16string name = SapTextOf(p.name);
  RFC_ERROR_INFO info{};
  RFC_RC rc;
  if (isText(f.type))
    return getText(p, name, f, system);
  if (f.type == RFCTYPE_BCD) {
    // A packed number comes back as decimal text in a buffer of 80 units. SapTextToPacked refuses
    // it when it does not fit f.length bytes with f.decimals places.
    SAP_UC text[80];
    unsigned length = 0;
    rc = NwrfcApi().RfcGetString(p.container, name.c_str(), text, 80, &length, &info);
    if (rc != RFC_OK)
      return apiFailed(info);
    if (!SapTextToPacked(NwrfcApiText(text, 80), f.decimals,
                         reinterpret_cast<unsigned char *>(system), f.length))
      return refuse(p.shown, "the number does not fit the field");
    return true;
  }
  if (f.type == RFCTYPE_BYTE) {
    rc = NwrfcApi().RfcGetBytes(p.container, name.c_str(), reinterpret_cast<SAP_RAW *>(system), f.length,
                     &info);
  } else if (f.type == RFCTYPE_FLOAT && f.length == sizeof(RFC_FLOAT)) {
    // Each local starts at zero because its bytes are copied into system whatever the getter
    // returned; rc is checked only afterwards.
    RFC_FLOAT v = 0;
    rc = NwrfcApi().RfcGetFloat(p.container, name.c_str(), &v, &info);
    std::memcpy(system, &v, sizeof v);
  } else if (f.type == RFCTYPE_INT && f.length == sizeof(RFC_INT)) {
    RFC_INT v = 0;
    rc = NwrfcApi().RfcGetInt(p.container, name.c_str(), &v, &info);
    std::memcpy(system, &v, sizeof v);
  } else if (f.type == RFCTYPE_INT2 && f.length == sizeof(RFC_INT2)) {
    RFC_INT2 v = 0;
    rc = NwrfcApi().RfcGetInt2(p.container, name.c_str(), &v, &info);
    std::memcpy(system, &v, sizeof v);
  } else if (f.type == RFCTYPE_INT1 && f.length == sizeof(RFC_INT1)) {
    RFC_INT1 v = 0;
    rc = NwrfcApi().RfcGetInt1(p.container, name.c_str(), &v, &info);
    system[0] = static_cast<char>(v);
  } else if (f.type == RFCTYPE_INT8 && f.length == sizeof(RFC_INT8)) {
    RFC_INT8 v = 0;
    rc = NwrfcApi().RfcGetInt8(p.container, name.c_str(), &v, &info);
    std::memcpy(system, &v, sizeof v);
  } else {
    return refuse(p.shown, "type " + std::to_string(f.type) + " of length " +
                               std::to_string(f.length) + " is not supported");
  }
  return rc == RFC_OK || apiFailed(info);
}

// Types the binding carries as the API's text form (RfcSetString,
// RfcGetString), in its own bytes, blank-padded: strings, decimal floating
// point numbers and UTC time stamps, whose text PyRFC and node-rfc hand over
// the same way.
bool isTextForm(RFCTYPE type) {
  return type == RFCTYPE_STRING || type == RFCTYPE_DECF16 || type == RFCTYPE_DECF34 ||
         type == RFCTYPE_UTCLONG;
}

bool putTextForm(const NwrfcPlace &p, const char *bytes, size_t length) {
  // Trailing blanks and NUL bytes are dropped, so "ABC  \0\0" of length 8 is sent as the 3-unit
  // string "ABC". A field that is all blanks is sent as an empty string.
  size_t end = length;
  while (end > 0 && (bytes[end - 1] == ' ' || bytes[end - 1] == '\0'))
    --end;
  std::u16string units(end, u' ');
  SapTextFromLatin1(bytes, end, units.data());
  RFC_ERROR_INFO info{};
  if (NwrfcApi().RfcSetString(p.container, SapTextOf(p.name).c_str(), units.data(),
                              static_cast<unsigned>(end), &info) != RFC_OK)
    return apiFailed(info);
  return true;
}

bool getTextForm(const NwrfcPlace &p, char *bytes, size_t length) {
  std::u16string name = SapTextOf(p.name);
  // One unit more than the field has lets a value that is too long show itself: either the getter
  // reports the buffer too small, or the count it gives exceeds length.
  std::u16string units(length + 1, u'\0');
  unsigned count = 0;
  RFC_ERROR_INFO info{};
  RFC_RC rc = NwrfcApi().RfcGetString(p.container, name.c_str(), units.data(),
                                      static_cast<unsigned>(units.size()), &count, &info);
  // For example, a 12-character value for a 10-byte field is refused with "the value has more than
  // the 10 characters of its field".
  if (rc == RFC_BUFFER_TOO_SMALL || (rc == RFC_OK && count > length))
    return refuse(p.shown, "the value has more than the " + std::to_string(length) +
                               " characters of its field");
  if (rc != RFC_OK)
    return apiFailed(info);
  // Blanks are written first, so a shorter text comes back padded: "ABC" in 8 bytes becomes "ABC
  // ".
  std::memset(bytes, ' ', length);
  return toSystem(p, units.data(), count, bytes);
}

// A parameter that the function's description does not have is refused:
// SAP's library matches names in exact case, and a value left out would be
// lost without a word. A structure's field the API does not know keeps its
// value (sending) or takes its initial one (receiving), as the releases'
// row layouts differ.
bool unknown(const NwrfcPlace &place) {
  // A structure field is skipped by returning true. On receiving, the field then keeps the initial
  // value that NwrfcRowGet wrote.
  if (!place.function)
    return true;
  RfcErrorStore(kRfcGroupProgram, "RFC_NOT_FOUND",
                place.shown + ": the function module has no parameter of this name");
  return false;
}

// The structure behind place (a structured parameter or field).
bool structureOf(const NwrfcPlace &p, RFC_STRUCTURE_HANDLE *structure) {
  RFC_ERROR_INFO info{};
  // Gives a handle to the structure nested under the name inside the container. The row functions
  // then address that structure's fields.
  if (NwrfcApi().RfcGetStructure(p.container, SapTextOf(p.name).c_str(), structure, &info) != RFC_OK)
    return apiFailed(info);
  return true;
}

// The layout a structure value of the binding has: its installed layout,
// or the API's, by the system's offsets, for plain bytes.
bool rowLayoutOf(RFC_STRUCTURE_HANDLE structure, const WireLayout &layout, size_t length,
                 WireLayout *rowLayout) {
  // An installed layout is used as it stands. Plain bytes are laid out by the API's description of
  // the structure, clipped to the value's length.
  if (layout.type == kWireStructured) {
    *rowLayout = layout;
    return true;
  }
  return NwrfcRowLayout(structure, static_cast<uint32_t>(length), rowLayout);
}

NwrfcPlace fieldPlace(RFC_STRUCTURE_HANDLE row, const std::string &shown, const WireField &f) {
  // A row field is never a function parameter, and its shown name extends the parent's, as in
  // "ROWS-ID".
  return {row, false, f.name, shown + "-" + f.name};
}

} // namespace

bool NwrfcRowLayout(DATA_CONTAINER_HANDLE container, uint32_t length, WireLayout *layout) {
  RFC_ERROR_INFO info{};
  // If the type cannot be described, info already holds the error and the field count is never
  // asked for.
  RFC_TYPE_DESC_HANDLE type = NwrfcApi().RfcDescribeType(container, &info);
  unsigned count = 0;
  if (type == nullptr || NwrfcApi().RfcGetFieldCount(type, &count, &info) != RFC_OK)
    return apiFailed(info);
  WireLayout described;
  described.type = kWireStructured;
  for (unsigned i = 0; i < count; ++i) {
    RFC_FIELD_DESC d;
    if (NwrfcApi().RfcGetFieldDescByIndex(type, i, &d, &info) != RFC_OK)
      return apiFailed(info);
    if (d.type == RFCTYPE_STRUCTURE || d.type == RFCTYPE_TABLE || d.type == RFCTYPE_STRING ||
        d.type == RFCTYPE_XSTRING)
      continue; // a flat row's bytes hold no deep field
    WireField f;
    f.name = NwrfcApiText(d.name, sizeof d.name / sizeof d.name[0]);
    f.type = d.type;
    // The single-byte offset and length match the binding's bytes, which are in the system's code
    // page.
    f.offset = d.nucOffset;
    f.length = d.nucLength;
    f.decimals = d.decimals;
    // The row length is the end of the furthest field: fields at 0 (length 10) and 10 (length 4)
    // give 14. A skipped deep field leaves a gap inside that length.
    described.length = std::max(described.length, f.offset + f.length);
    described.fields.push_back(f);
  }
  *layout = MarshalClip(described, length);
  return true;
}

bool NwrfcRowPut(RFC_STRUCTURE_HANDLE row, const std::string &shown, const WireLayout &layout,
                 const char *bytes, size_t length) {
  // Each field of the clipped layout is set by name from its own offset. The first failure stops
  // the loop, and the fields already set keep their new values.
  for (const WireField &f : MarshalClip(layout, static_cast<uint32_t>(length)).fields) {
    NwrfcPlace p = fieldPlace(row, shown, f);
    WireLayout scalar;
    scalar.type = f.type;
    scalar.length = f.length;
    if (!NwrfcValuePut(p, scalar, bytes + f.offset, f.length))
      return false;
  }
  return true;
}

bool NwrfcRowGet(RFC_STRUCTURE_HANDLE row, const std::string &shown, const WireLayout &layout,
                 char *bytes, size_t length) {
  WireLayout clipped = MarshalClip(layout, static_cast<uint32_t>(length));
  // The whole buffer is set to initial values first. A field the API does not know, or one past
  // the clip, therefore comes back initial rather than holding old bytes.
  MarshalInitialLayout(clipped, bytes, length);
  for (const WireField &f : clipped.fields) {
    NwrfcPlace p = fieldPlace(row, shown, f);
    WireLayout scalar;
    scalar.type = f.type;
    scalar.length = f.length;
    if (!NwrfcValueGet(p, scalar, bytes + f.offset, f.length))
      return false;
  }
  return true;
}

bool NwrfcValuePut(const NwrfcPlace &place, const WireLayout &layout, const char *bytes,
                   size_t length) {
  ApiField f;
  bool known = false;
  // If describe fails, its error record stands. A name it does not know is refused for a parameter
  // and skipped for a structure field.
  if (!describe(place, &f, &known))
    return false;
  if (!known)
    return unknown(place);
  // Text-form types are checked before structures. They use the caller's bytes and length, not the
  // described length.
  if (isTextForm(f.type))
    return putTextForm(place, bytes, length);
  if (f.type == RFCTYPE_STRUCTURE) {
    RFC_STRUCTURE_HANDLE structure;
    WireLayout rowLayout;
    return structureOf(place, &structure) && rowLayoutOf(structure, layout, length, &rowLayout) &&
           NwrfcRowPut(structure, place.shown, rowLayout, bytes, length);
  }
  // Tables are passed row by row through NwrfcRowPut and NwrfcRowGet, so a table reaching this
  // point as a single value is refused.
  if (f.type == RFCTYPE_TABLE)
    return refuse(place.shown, "a table is no value");
  std::string system(f.length, '\0');
  // A field that comes from a structured layout carries no scalar code of its own, so the API's
  // type stands in as the source. MarshalScalar then brings the bytes to the API field's type and
  // length before the setter runs.
  uint32_t from = layout.type == kWireStructured ? static_cast<uint32_t>(f.type) : layout.type;
  MarshalScalar(from, bytes, length, f.type, system.data(), system.size());
  return putScalar(place, f, system.data());
}

bool NwrfcValueGet(const NwrfcPlace &place, const WireLayout &layout, char *bytes, size_t length) {
  ApiField f;
  bool known = false;
  if (!describe(place, &f, &known))
    return false;
  if (!known)
    return unknown(place);
  if (isTextForm(f.type))
    return getTextForm(place, bytes, length);
  if (f.type == RFCTYPE_STRUCTURE) {
    RFC_STRUCTURE_HANDLE structure;
    WireLayout rowLayout;
    return structureOf(place, &structure) && rowLayoutOf(structure, layout, length, &rowLayout) &&
           NwrfcRowGet(structure, place.shown, rowLayout, bytes, length);
  }
  if (f.type == RFCTYPE_TABLE)
    return refuse(place.shown, "a table is no value");
  std::string system(f.length, '\0');
  // The getter fills a buffer of the API's length first. MarshalScalar then writes that into the
  // caller's type and length, with the API's type standing in for a structured layout.
  if (!getScalar(place, f, system.data()))
    return false;
  uint32_t to = layout.type == kWireStructured ? static_cast<uint32_t>(f.type) : layout.type;
  MarshalScalar(f.type, system.data(), system.size(), to, bytes, length);
  return true;
}
