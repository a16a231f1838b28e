// StandinContainer: the values of a call and their typed access.
#include "nwrfc_standin/container.h"

#include "nwrfc_sdk/sap_text.h"
#include "nwrfc_standin/error.h"
#include "wire/marshal.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Builds the conversion error every typed setter and getter reports, with the field name leading
// the message text, for example "Field AMOUNT: the value is no integer".
RFC_RC conversionFailure(RFC_ERROR_INFO *info, const std::string &field, const std::string &why) {
  return StandinFail(info, RFC_CONVERSION_FAILURE, EXTERNAL_RUNTIME_FAILURE,
                     "RFC_CONVERSION_FAILURE", "Field " + field + ": " + why);
}

// Turns a std::bad_alloc caught by guarded or by a handle-creating call into
// RFC_MEMORY_INSUFFICIENT.
RFC_RC noMemory(RFC_ERROR_INFO *info) {
  return StandinFail(info, RFC_MEMORY_INSUFFICIENT, EXTERNAL_RUNTIME_FAILURE,
                     "RFC_MEMORY_INSUFFICIENT", "No memory");
}

// Reported for a null handle or a handle whose container is of the wrong kind, for example a
// function handle given to RfcDescribeType.
RFC_RC invalidHandle(RFC_ERROR_INFO *info) {
  return StandinFail(info, RFC_INVALID_HANDLE, EXTERNAL_RUNTIME_FAILURE, "RFC_INVALID_HANDLE",
                     "Invalid data container handle");
}

// Runs an operation, turning memory running out into its error.
template <typename Operation> RFC_RC guarded(RFC_ERROR_INFO *info, Operation operation) {
  // Only std::bad_alloc is caught here; any other exception leaves the operation unchanged.
  try {
    return operation();
  } catch (const std::bad_alloc &) {
    return noMemory(info);
  }
}

// The scalar field name of the container behind handle; RFC_OK with *slot.
RFC_RC scalarOf(DATA_CONTAINER_HANDLE handle, const SAP_UC *name, StandinSlot *slot,
                RFC_ERROR_INFO *info) {
  // Find has no object to run on when the handle is null, so a null handle is refused before the
  // name is read.
  if (handle == nullptr)
    return invalidHandle(info);
  std::string field = StandinName(name);
  // Find has already filled info on failure, so its code is passed on; without an info the code
  // falls back to RFC_INVALID_PARAMETER.
  if (!static_cast<StandinContainer *>(handle)->Find(field, slot, info))
    return info != nullptr ? info->code : RFC_INVALID_PARAMETER;
  // Structure and table parameters leave bytes null in their slot, so typed scalar access to them
  // is refused here.
  if (slot->bytes == nullptr)
    return StandinFail(info, RFC_INVALID_PARAMETER, EXTERNAL_RUNTIME_FAILURE,
                       "RFC_INVALID_PARAMETER", "Field " + field + " is no scalar field");
  // Success leaves info untouched; each caller sets RFC_OK itself once its own conversion
  // succeeds.
  return RFC_OK;
}

// True for text made only of digits or only of blanks; a mix such as "12 3" is refused, and so is
// the empty text.
bool digitsOrBlanks(const std::string &text) {
  bool digits = text.find_first_not_of("0123456789") == std::string::npos;
  return digits || text.find_first_not_of(' ') == std::string::npos;
}

bool parseInteger(const std::string &text, long long *value) {
  // Twenty characters hold a sign and the 19 digits of any 64-bit value, so longer text is refused
  // before strtoll runs.
  if (text.empty() || text.size() > 20)
    return false;
  // strtoll reports overflow only through errno (ERANGE), so errno is cleared first; end must
  // reach the terminator, so trailing blanks such as "42  " are refused.
  errno = 0;
  char *end = nullptr;
  *value = std::strtoll(text.c_str(), &end, 10);
  return errno == 0 && end != nullptr && *end == '\0';
}

RFC_RC writeInteger(const StandinSlot &s, long long value, RFC_ERROR_INFO *info) {
  // The bounds come from the field type: INT8 is 64-bit, INT 32-bit and INT2 16-bit signed, and
  // anything else (INT1) is 0..255, so 300 into an INT1 or 40000 into an INT2 fails.
  long long low = s.type == RFCTYPE_INT8 ? INT64_MIN
                  : s.type == RFCTYPE_INT ? INT32_MIN
                  : s.type == RFCTYPE_INT2 ? INT16_MIN
                                          : 0;
  long long high = s.type == RFCTYPE_INT8 ? INT64_MAX
                   : s.type == RFCTYPE_INT ? INT32_MAX
                   : s.type == RFCTYPE_INT2 ? INT16_MAX
                                           : 255;
  // The range is checked before any byte is written, so a refused value leaves the field as it
  // was.
  if (value < low || value > high)
    return conversionFailure(info, s.name, std::to_string(value) + " is out of the field's range");
  // Each width is copied with memcpy in the host's byte order, so the field bytes need not be
  // aligned.
  if (s.type == RFCTYPE_INT8) {
    int64_t v = value;
    std::memcpy(s.bytes, &v, sizeof v);
  } else if (s.type == RFCTYPE_INT) {
    int32_t v = static_cast<int32_t>(value);
    std::memcpy(s.bytes, &v, sizeof v);
  } else if (s.type == RFCTYPE_INT2) {
    int16_t v = static_cast<int16_t>(value);
    std::memcpy(s.bytes, &v, sizeof v);
  } else {
    // INT1 is kept as a single unsigned byte.
    s.bytes[0] = static_cast<char>(static_cast<unsigned char>(value));
  }
  return StandinOk(info);
}

long long readInteger(const StandinSlot &s) {
  if (s.type == RFCTYPE_INT8) {
    int64_t v;
    std::memcpy(&v, s.bytes, sizeof v);
    return v;
  }
  if (s.type == RFCTYPE_INT) {
    int32_t v;
    std::memcpy(&v, s.bytes, sizeof v);
    return v;
  }
  if (s.type == RFCTYPE_INT2) {
    int16_t v;
    std::memcpy(&v, s.bytes, sizeof v);
    return v;
  }
  // INT1 is read back as unsigned, so a byte 0xFF reads as 255, never as -1.
  return static_cast<unsigned char>(s.bytes[0]);
}

bool isInteger(RFCTYPE type) {
  // These four types share writeInteger and readInteger; every other type takes other paths.
  return type == RFCTYPE_INT || type == RFCTYPE_INT2 || type == RFCTYPE_INT1 ||
         type == RFCTYPE_INT8;
}

// Writes a text (the system's code page) into the field by its type.
RFC_RC fromText(const StandinSlot &s, const std::string &text, RFC_ERROR_INFO *info) {
  // text is already in the system's one-byte code page, so its size is also its length in field
  // bytes.
  switch (s.type) {
  // The stand-in keeps strings, decimal floating point numbers and time
  // stamps in their text form, as the API hands them over; the simulated
  // system has none of its own.
  case RFCTYPE_STRING:
  // These types share the CHAR rule: the text is left-aligned and blank-padded, for example "AB"
  // in a field of 4 becomes "AB  ".
  case RFCTYPE_DECF16:
  case RFCTYPE_DECF34:
  case RFCTYPE_UTCLONG:
  case RFCTYPE_CHAR:
    // Longer text is refused rather than cut off.
    if (text.size() > s.length)
      return conversionFailure(info, s.name, "the value is longer than the field");
    std::memset(s.bytes, ' ', s.length);
    std::memcpy(s.bytes, text.data(), text.size());
    return StandinOk(info);
  // NUM text may be shorter and is right-aligned with zeros, for example "42" in NUM 5 becomes
  // "00042"; DATE and TIME need exactly 8 or 6 characters.
  case RFCTYPE_NUM:
  case RFCTYPE_DATE:
  case RFCTYPE_TIME:
    // An all-blank text passes digitsOrBlanks and is copied over the whole field, so an all-blank
    // DATE is stored as blanks, not zeros.
    if (text.size() > s.length || (s.type != RFCTYPE_NUM && text.size() != s.length) ||
        !digitsOrBlanks(text))
      return conversionFailure(info, s.name, "the value is not " + std::to_string(s.length) +
                                                 " digits");
    std::memset(s.bytes, '0', s.length);
    std::memcpy(s.bytes + (s.length - text.size()), text.data(), text.size());
    return StandinOk(info);
  case RFCTYPE_BCD:
    // SapTextToPacked takes the field's decimals and byte length; a value it cannot fit is
    // reported as a conversion failure.
    if (!SapTextToPacked(text, s.decimals, reinterpret_cast<unsigned char *>(s.bytes), s.length))
      return conversionFailure(info, s.name, "the value is no number that fits the field");
    return StandinOk(info);
  case RFCTYPE_INT:
  case RFCTYPE_INT2:
  case RFCTYPE_INT1:
  case RFCTYPE_INT8: {
    long long value = 0;
    // Integer fields take decimal text and are range-checked by writeInteger; strtoll accepts a
    // leading sign, so "-5" is valid for an INT field.
    if (!parseInteger(text, &value))
      return conversionFailure(info, s.name, "the value is no integer");
    return writeInteger(s, value, info);
  }
  default:
    // FLOAT, BYTE, structures and tables take no text here.
    return conversionFailure(info, s.name, "the field takes no text");
  }
}

// The field as text in the system's code page.
std::string toText(const StandinSlot &s) {
  // A packed value that does not convert back yields the empty text.
  if (s.type == RFCTYPE_BCD) {
    std::string text;
    if (!SapTextFromPacked(reinterpret_cast<const unsigned char *>(s.bytes), s.length, s.decimals,
                           &text))
      return "";
    return text;
  }
  // Integers become plain decimal text with no padding, for example an INT holding -7 gives "-7".
  if (isInteger(s.type))
    return std::to_string(readInteger(s));
  if (s.type == RFCTYPE_FLOAT) {
    double v;
    std::memcpy(&v, s.bytes, sizeof v);
    char text[32];
    // %.17g keeps enough digits to restore the same double, so 0.1 gives "0.10000000000000001".
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
  }
  // Every other type is returned as its raw bytes, padding included.
  return std::string(s.bytes, s.length);
}

RFC_RC setText(DATA_CONTAINER_HANDLE handle, const SAP_UC *name, const SAP_UC *value,
               unsigned length, RFC_ERROR_INFO *info) {
  // Setting any scalar, whatever its API name, runs through here: the name is resolved first, the
  // SAP_UC input becomes one-byte text, and fromText then checks and stores it by field type.
  return guarded(info, [&] {
    StandinSlot s;
    RFC_RC rc = scalarOf(handle, name, &s, info);
    if (rc != RFC_OK)
      return rc;
    // The text is sized to the caller's length up front so SapTextToLatin1 can fill it in place.
    std::string text(length, ' ');
    size_t bad = 0;
    // A null value is accepted only with length 0; the check runs after scalarOf, so even this
    // error names the field.
    if (value == nullptr && length > 0)
      return conversionFailure(info, s.name, "no value");
    // bad is a zero-based position; the message counts from 1, so a failure at the third character
    // says "character 3".
    if (!SapTextToLatin1(value, length, text.data(), &bad))
      return conversionFailure(info, s.name, "character " + std::to_string(bad + 1) +
                                                 " is beyond the system's code page");
    return fromText(s, text, info);
  });
}

// Copies text into a buffer of length units, blank-padded on the right.
RFC_RC giveText(const StandinSlot &s, const std::string &text, SAP_UC *buffer, unsigned length,
                RFC_ERROR_INFO *info) {
  // Fixed-length buffers get the text with no terminator; text longer than the buffer is refused
  // and nothing is written.
  if (text.size() > length)
    return StandinFail(info, RFC_BUFFER_TOO_SMALL, EXTERNAL_RUNTIME_FAILURE,
                       "RFC_BUFFER_TOO_SMALL", "Field " + s.name + " does not fit the buffer");
  SapTextFromLatin1(text.data(), text.size(), buffer);
  // The remaining units are blanks, for example "-7" into a buffer of 4 gives "-7  ".
  for (size_t i = text.size(); i < length; ++i)
    buffer[i] = u' ';
  return StandinOk(info);
}

RFC_RC getText(DATA_CONTAINER_HANDLE handle, const SAP_UC *name, SAP_UC *buffer, unsigned length,
               RFC_ERROR_INFO *info) {
  return guarded(info, [&] {
    StandinSlot s;
    RFC_RC rc = scalarOf(handle, name, &s, info);
    if (rc != RFC_OK)
      return rc;
    // BYTE fields are refused because toText would hand back their raw bytes as characters;
    // RfcGetBytes reads them.
    if (s.type == RFCTYPE_BYTE)
      return conversionFailure(info, s.name, "raw bytes are no text");
    return giveText(s, toText(s), buffer, length, info);
  });
}

// Shared by every RfcSetInt variant: integer fields take the value range-checked, FLOAT takes it
// converted to double, BCD and NUM take it as decimal text.
template <typename Number>
RFC_RC setNumber(DATA_CONTAINER_HANDLE handle, const SAP_UC *name, Number value,
                 RFC_ERROR_INFO *info) {
  return guarded(info, [&] {
    StandinSlot s;
    RFC_RC rc = scalarOf(handle, name, &s, info);
    if (rc != RFC_OK)
      return rc;
    // The value is widened to long long, so writeInteger's range check applies to the target
    // field's type, not to Number.
    if (isInteger(s.type))
      return writeInteger(s, static_cast<long long>(value), info);
    if (s.type == RFCTYPE_FLOAT) {
      double v = static_cast<double>(value);
      std::memcpy(s.bytes, &v, sizeof v);
      return StandinOk(info);
    }
    // Through fromText a negative value fails for a NUM field, since "-" is no digit, while 42
    // into NUM 5 gives "00042".
    if (s.type == RFCTYPE_BCD || s.type == RFCTYPE_NUM)
      return fromText(s, std::to_string(static_cast<long long>(value)), info);
    return conversionFailure(info, s.name, "the field takes no number");
  });
}

// Shared by every RfcGetInt variant; only integer fields are read, and the value is converted to
// Number with static_cast.
template <typename Number>
RFC_RC getInteger(DATA_CONTAINER_HANDLE handle, const SAP_UC *name, Number *value,
                  RFC_ERROR_INFO *info) {
  return guarded(info, [&] {
    StandinSlot s;
    RFC_RC rc = scalarOf(handle, name, &s, info);
    if (rc != RFC_OK)
      return rc;
    if (!isInteger(s.type))
      return conversionFailure(info, s.name, "the field is no integer");
    *value = static_cast<Number>(readInteger(s));
    return StandinOk(info);
  });
}

// A null handle or a handle of any other container kind gives null, which each table call reports.
StandinTable *tableOf(RFC_TABLE_HANDLE handle) {
  return dynamic_cast<StandinTable *>(static_cast<StandinContainer *>(handle));
}

} // namespace

// The row buffer gets the layout's full length and is set to the initial values the wire codec
// gives that layout.
StandinStructure::StandinStructure(const StandinType &type) : type(type) {
  bytes.resize(type.layout.length);
  MarshalInitialLayout(type.layout, bytes.data(), bytes.size());
}

// A linear search over the layout; the slot points straight into this structure's bytes, so writes
// through it change the structure.
bool StandinStructure::Find(const std::string &name, StandinSlot *slot, RFC_ERROR_INFO *info) {
  for (const WireField &f : type.layout.fields) {
    if (f.name != name) // SAP's library matches names in exact case
      continue;
    slot->name = f.name;
    slot->type = static_cast<RFCTYPE>(f.type);
    slot->decimals = f.decimals;
    slot->bytes = bytes.data() + f.offset;
    slot->length = f.length;
    return true;
  }
  StandinFail(info, RFC_INVALID_PARAMETER, EXTERNAL_RUNTIME_FAILURE, "RFC_INVALID_PARAMETER",
              "Structure " + type.name + " has no field " + name);
  return false;
}

bool StandinTable::Find(const std::string &name, StandinSlot *slot, RFC_ERROR_INFO *info) {
  // An empty table, or one after RfcDeleteAllRows, has no current row, so every field access fails
  // with RFC_TABLE_MOVE_EOF.
  if (current >= rows.size()) {
    StandinFail(info, RFC_TABLE_MOVE_EOF, EXTERNAL_RUNTIME_FAILURE, "RFC_TABLE_MOVE_EOF",
                "The table has no current row");
    return false;
  }
  return rows[current].Find(name, slot, info);
}

// The new row is created from the table's row type and becomes current, so setters on the table
// handle then reach it.
StandinStructure &StandinTable::Append() {
  rows.emplace_back(type);
  current = rows.size() - 1;
  return rows.back();
}

// One Value per parameter, in the description's order; tables and structures get their own
// containers from rowType, and scalars get a byte buffer of the parameter's length set to its
// type's initial value.
StandinFunction::StandinFunction(const StandinFunctionDesc &desc) : desc(desc) {
  for (const StandinParameter &p : desc.parameters) {
    Value v;
    v.parameter = &p;
    if (p.type == RFCTYPE_TABLE) {
      v.table = std::make_unique<StandinTable>(*p.rowType);
    } else if (p.type == RFCTYPE_STRUCTURE) {
      v.structure = std::make_unique<StandinStructure>(*p.rowType);
    } else {
      v.bytes.resize(p.length);
      MarshalInitial(p.type, v.bytes.data(), v.bytes.size());
    }
    values.push_back(std::move(v));
  }
}

// Any lookup, whether a setter or a getter, marks the parameter active, and the connection uses
// that mark to choose which imports and tables it sends.
bool StandinFunction::Find(const std::string &name, StandinSlot *slot, RFC_ERROR_INFO *info) {
  for (Value &v : values) {
    if (v.parameter->name != name)
      continue;
    v.active = true;
    slot->name = v.parameter->name;
    slot->type = v.parameter->type;
    slot->decimals = v.parameter->decimals;
    // Structure and table parameters never size bytes, so their slot has null bytes and length 0;
    // scalar calls refuse them and RfcGetStructure or RfcGetTable use the container pointers
    // instead.
    slot->bytes = v.structure || v.table ? nullptr : v.bytes.data();
    slot->length = static_cast<uint32_t>(v.bytes.size());
    slot->structure = v.structure.get();
    slot->table = v.table.get();
    return true;
  }
  StandinFail(info, RFC_INVALID_PARAMETER, EXTERNAL_RUNTIME_FAILURE, "RFC_INVALID_PARAMETER",
              "Function module " + desc.name + " has no parameter " + name);
  return false;
}

extern "C" {

RFC_FUNCTION_HANDLE RfcCreateFunction(RFC_FUNCTION_DESC_HANDLE funcDescHandle,
                                      RFC_ERROR_INFO *errorInfo) {
  // A null description gives no function and fills errorInfo with RFC_INVALID_HANDLE.
  if (funcDescHandle == nullptr) {
    invalidHandle(errorInfo);
    return nullptr;
  }
  try {
    // Every handle given out is a StandinContainer pointer, so later calls can static_cast it back
    // and use dynamic_cast to tell the kinds apart.
    auto *function = new StandinFunction(*static_cast<StandinFunctionDesc *>(funcDescHandle));
    StandinOk(errorInfo);
    return static_cast<StandinContainer *>(function);
  } catch (const std::bad_alloc &) {
    noMemory(errorInfo);
    return nullptr;
  }
}

RFC_RC RfcDestroyFunction(RFC_FUNCTION_HANDLE funcHandle, RFC_ERROR_INFO *errorInfo) {
  // Deleting null does nothing, so a null handle still returns RFC_OK.
  delete static_cast<StandinContainer *>(funcHandle);
  return StandinOk(errorInfo);
}

RFC_FUNCTION_DESC_HANDLE RfcDescribeFunction(RFC_FUNCTION_HANDLE funcHandle,
                                             RFC_ERROR_INFO *errorInfo) {
  // Only function containers have a description; a structure or table handle gives
  // RFC_INVALID_HANDLE.
  auto *function = dynamic_cast<StandinFunction *>(static_cast<StandinContainer *>(funcHandle));
  if (function == nullptr) {
    invalidHandle(errorInfo);
    return nullptr;
  }
  StandinOk(errorInfo);
  // The handle points into the function, so it is usable only while the function exists.
  return const_cast<StandinFunctionDesc *>(&function->desc);
}

// Structures and tables report their row type; function handles and null handles are refused.
RFC_TYPE_DESC_HANDLE RfcDescribeType(DATA_CONTAINER_HANDLE dataHandle, RFC_ERROR_INFO *errorInfo) {
  auto *container = static_cast<StandinContainer *>(dataHandle);
  const StandinType *type = nullptr;
  if (auto *s = dynamic_cast<StandinStructure *>(container))
    type = &s->type;
  else if (auto *t = dynamic_cast<StandinTable *>(container))
    type = &t->type;
  if (type == nullptr) {
    invalidHandle(errorInfo);
    return nullptr;
  }
  StandinOk(errorInfo);
  return const_cast<StandinType *>(type);
}

// RfcSetChars, RfcSetNum, RfcSetDate, RfcSetTime and RfcSetString all share setText, so each
// accepts any field type fromText handles, not only its own.
RFC_RC RfcSetChars(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC *name, const RFC_CHAR *charValue,
                   unsigned valueLength, RFC_ERROR_INFO *errorInfo) {
  return setText(dataHandle, name, charValue, valueLength, errorInfo);
}

RFC_RC RfcGetChars(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC *name, RFC_CHAR *charBuffer,
                   unsigned bufferLength, RFC_ERROR_INFO *errorInfo) {
  return getText(dataHandle, name, charBuffer, bufferLength, errorInfo);
}

RFC_RC RfcSetNum(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC *name, const RFC_NUM *charValue,
                 unsigned valueLength, RFC_ERROR_INFO *errorInfo) {
  return setText(dataHandle, name, charValue, valueLength, errorInfo);
}

RFC_RC RfcGetNum(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC *name, RFC_NUM *charBuffer,
                 unsigned bufferLength, RFC_ERROR_INFO *errorInfo) {
  return getText(dataHandle, name, charBuffer, bufferLength, errorInfo);
}

// A date is always eight characters and a time six, so their setters pass fixed lengths.
RFC_RC RfcSetDate(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC *name, const RFC_DATE date,
                  RFC_ERROR_INFO *errorInfo) {
  return setText(dataHandle, name, date, 8, errorInfo);
}

// RfcGetDate and RfcGetTime fill exactly 8 or 6 units with no terminator, and fail if the text is
// longer.
RFC_RC RfcGetDate(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC *name, RFC_DATE emptyDate,
                  RFC_ERROR_INFO *errorInfo) {
  return getText(dataHandle, name, emptyDate, 8, errorInfo);
}

RFC_RC RfcSetTime(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC *name, const RFC_TIME time,
                  RFC_ERROR_INFO *errorInfo) {
  return setText(dataHandle, name, time, 6, errorInfo);
}

RFC_RC RfcGetTime(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC *name, RFC_TIME emptyTime,
                  RFC_ERROR_INFO *errorInfo) {
  return getText(dataHandle, name, emptyTime, 6, errorInfo);
}

RFC_RC RfcSetString(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC *name, const SAP_UC *stringValue,
                    unsigned valueLength, RFC_ERROR_INFO *errorInfo) {
  return setText(dataHandle, name, stringValue, valueLength, errorInfo);
}

// Unlike getText, this returns a zero-terminated string and reports its length.
RFC_RC RfcGetString(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC *name, SAP_UC *stringBuffer,
                    unsigned bufferLength, unsigned *stringLength, RFC_ERROR_INFO *errorInfo) {
  return guarded(errorInfo, [&] {
    StandinSlot s;
    RFC_RC rc = scalarOf(dataHandle, name, &s, errorInfo);
    if (rc != RFC_OK)
      return rc;
    std::string text = toText(s);
    // Blank-padded text types lose trailing blanks, so CHAR 10 holding "ABC" gives "ABC"; an
    // all-blank field gives the empty string, since npos + 1 wraps to 0; NUM, DATE and TIME keep
    // every character.
    if (s.type == RFCTYPE_CHAR || s.type == RFCTYPE_STRING || s.type == RFCTYPE_DECF16 ||
        s.type == RFCTYPE_DECF34 || s.type == RFCTYPE_UTCLONG)
      text.erase(text.find_last_not_of(' ') + 1);
    // The length is stored before the size check, so a caller whose buffer is too small still
    // learns how much it needs.
    if (stringLength != nullptr)
      *stringLength = static_cast<unsigned>(text.size());
    // One unit is kept for the terminator: "ABC" needs a bufferLength of at least 4.
    if (text.size() >= bufferLength)
      return StandinFail(errorInfo, RFC_BUFFER_TOO_SMALL, EXTERNAL_RUNTIME_FAILURE,
                         "RFC_BUFFER_TOO_SMALL", "Field " + s.name + " does not fit the buffer");
    SapTextFromLatin1(text.data(), text.size(), stringBuffer);
    stringBuffer[text.size()] = u'\0';
    return StandinOk(errorInfo);
  });
}

RFC_RC RfcSetBytes(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC *name, const SAP_RAW *byteValue,
                   unsigned valueLength, RFC_ERROR_INFO *errorInfo) {
  return guarded(errorInfo, [&] {
    StandinSlot s;
    RFC_RC rc = scalarOf(dataHandle, name, &s, errorInfo);
    if (rc != RFC_OK)
      return rc;
    // Only BYTE fields take raw bytes, and the value may be shorter than the field.
    if (s.type != RFCTYPE_BYTE || valueLength > s.length || (byteValue == nullptr && valueLength > 0))
      return conversionFailure(errorInfo, s.name, "the field takes no such raw bytes");
    // The field is zeroed first, so two bytes into a BYTE 4 field leave the last two bytes zero.
    std::memset(s.bytes, 0, s.length);
    if (valueLength > 0)
      std::memcpy(s.bytes, byteValue, valueLength);
    return StandinOk(errorInfo);
  });
}

RFC_RC RfcGetBytes(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC *name, SAP_RAW *byteBuffer,
                   unsigned bufferLength, RFC_ERROR_INFO *errorInfo) {
  return guarded(errorInfo, [&] {
    StandinSlot s;
    RFC_RC rc = scalarOf(dataHandle, name, &s, errorInfo);
    if (rc != RFC_OK)
      return rc;
    // FLOAT and integer fields also give their memory in the host's byte order.
    if (s.type != RFCTYPE_BYTE && s.type != RFCTYPE_FLOAT && !isInteger(s.type))
      return conversionFailure(errorInfo, s.name, "the field holds no raw bytes");
    if (bufferLength < s.length)
      return StandinFail(errorInfo, RFC_BUFFER_TOO_SMALL, EXTERNAL_RUNTIME_FAILURE,
                         "RFC_BUFFER_TOO_SMALL", "Field " + s.name + " does not fit the buffer");
    // The whole buffer is zeroed, so an INT field read into 8 bytes gives its 4 bytes and then 4
    // zeros.
    std::memset(byteBuffer, 0, bufferLength);
    std::memcpy(byteBuffer, s.bytes, s.length);
    return StandinOk(errorInfo);
  });
}

// Each RfcSetInt variant runs through setNumber, so its value is range-checked against the field's
// own type, not the API type.
RFC_RC RfcSetInt(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC *name, RFC_INT value,
                 RFC_ERROR_INFO *errorInfo) {
  return setNumber(dataHandle, name, value, errorInfo);
}

RFC_RC RfcGetInt(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC *name, RFC_INT *value,
                 RFC_ERROR_INFO *errorInfo) {
  return getInteger(dataHandle, name, value, errorInfo);
}

RFC_RC RfcSetInt8(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC *name, RFC_INT8 value,
                  RFC_ERROR_INFO *errorInfo) {
  return setNumber(dataHandle, name, value, errorInfo);
}

RFC_RC RfcGetInt8(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC *name, RFC_INT8 *value,
                  RFC_ERROR_INFO *errorInfo) {
  return getInteger(dataHandle, name, value, errorInfo);
}

RFC_RC RfcSetInt1(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC *name, RFC_INT1 value,
                  RFC_ERROR_INFO *errorInfo) {
  return setNumber(dataHandle, name, value, errorInfo);
}

RFC_RC RfcGetInt1(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC *name, RFC_INT1 *value,
                  RFC_ERROR_INFO *errorInfo) {
  return getInteger(dataHandle, name, value, errorInfo);
}

RFC_RC RfcSetInt2(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC *name, RFC_INT2 value,
                  RFC_ERROR_INFO *errorInfo) {
  return setNumber(dataHandle, name, value, errorInfo);
}

RFC_RC RfcGetInt2(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC *name, RFC_INT2 *value,
                  RFC_ERROR_INFO *errorInfo) {
  return getInteger(dataHandle, name, value, errorInfo);
}

// Floats go only into FLOAT fields; integer and packed fields refuse them.
RFC_RC RfcSetFloat(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC *name, RFC_FLOAT value,
                   RFC_ERROR_INFO *errorInfo) {
  return guarded(errorInfo, [&] {
    StandinSlot s;
    RFC_RC rc = scalarOf(dataHandle, name, &s, errorInfo);
    if (rc != RFC_OK)
      return rc;
    if (s.type != RFCTYPE_FLOAT)
      return conversionFailure(errorInfo, s.name, "the field is no float");
    std::memcpy(s.bytes, &value, sizeof value);
    return StandinOk(errorInfo);
  });
}

RFC_RC RfcGetFloat(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC *name, RFC_FLOAT *value,
                   RFC_ERROR_INFO *errorInfo) {
  return guarded(errorInfo, [&] {
    StandinSlot s;
    RFC_RC rc = scalarOf(dataHandle, name, &s, errorInfo);
    if (rc != RFC_OK)
      return rc;
    // Integer fields are widened to double; every other type is refused.
    if (s.type == RFCTYPE_FLOAT)
      std::memcpy(value, s.bytes, sizeof *value);
    else if (isInteger(s.type))
      *value = static_cast<double>(readInteger(s));
    else
      return conversionFailure(errorInfo, s.name, "the field is no number");
    return StandinOk(errorInfo);
  });
}

// The structure handle points into its parent container and remains usable only while that parent
// exists; the lookup also marks the parameter active.
RFC_RC RfcGetStructure(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC *name,
                       RFC_STRUCTURE_HANDLE *structHandle, RFC_ERROR_INFO *errorInfo) {
  return guarded(errorInfo, [&] {
    if (dataHandle == nullptr)
      return invalidHandle(errorInfo);
    StandinSlot s;
    std::string field = StandinName(name);
    if (!static_cast<StandinContainer *>(dataHandle)->Find(field, &s, errorInfo))
      return errorInfo != nullptr ? errorInfo->code : RFC_INVALID_PARAMETER;
    if (s.structure == nullptr)
      return StandinFail(errorInfo, RFC_INVALID_PARAMETER, EXTERNAL_RUNTIME_FAILURE,
                         "RFC_INVALID_PARAMETER", field + " is no structure");
    *structHandle = static_cast<StandinContainer *>(s.structure);
    return StandinOk(errorInfo);
  });
}

// Like RfcGetStructure, but for table parameters; the lookup marks the table active, which the
// connection uses to choose the tables it sends.
RFC_RC RfcGetTable(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC *name,
                   RFC_TABLE_HANDLE *tableHandle, RFC_ERROR_INFO *errorInfo) {
  return guarded(errorInfo, [&] {
    if (dataHandle == nullptr)
      return invalidHandle(errorInfo);
    StandinSlot s;
    std::string field = StandinName(name);
    if (!static_cast<StandinContainer *>(dataHandle)->Find(field, &s, errorInfo))
      return errorInfo != nullptr ? errorInfo->code : RFC_INVALID_PARAMETER;
    if (s.table == nullptr)
      return StandinFail(errorInfo, RFC_INVALID_PARAMETER, EXTERNAL_RUNTIME_FAILURE,
                         "RFC_INVALID_PARAMETER", field + " is no table");
    *tableHandle = static_cast<StandinContainer *>(s.table);
    return StandinOk(errorInfo);
  });
}

// The returned row handle is the new current row; on failure the table is left unchanged.
RFC_STRUCTURE_HANDLE RfcAppendNewRow(RFC_TABLE_HANDLE tableHandle, RFC_ERROR_INFO *errorInfo) {
  StandinTable *table = tableOf(tableHandle);
  if (table == nullptr) {
    invalidHandle(errorInfo);
    return nullptr;
  }
  try {
    StandinStructure &row = table->Append();
    StandinOk(errorInfo);
    return static_cast<StandinContainer *>(&row);
  } catch (const std::bad_alloc &) {
    noMemory(errorInfo);
    return nullptr;
  }
}

RFC_RC RfcDeleteAllRows(RFC_TABLE_HANDLE tableHandle, RFC_ERROR_INFO *errorInfo) {
  StandinTable *table = tableOf(tableHandle);
  if (table == nullptr)
    return invalidHandle(errorInfo);
  // current goes back to 0, which with no rows means no current row until the next append.
  table->rows.clear();
  table->current = 0;
  return StandinOk(errorInfo);
}

RFC_RC RfcMoveTo(RFC_TABLE_HANDLE tableHandle, unsigned index, RFC_ERROR_INFO *errorInfo) {
  StandinTable *table = tableOf(tableHandle);
  if (table == nullptr)
    return invalidHandle(errorInfo);
  // An index beyond the last row is refused and the current row is kept.
  if (index >= table->rows.size())
    return StandinFail(errorInfo, RFC_TABLE_MOVE_EOF, EXTERNAL_RUNTIME_FAILURE,
                       "RFC_TABLE_MOVE_EOF", "Row " + std::to_string(index) + " is beyond the table");
  table->current = index;
  return StandinOk(errorInfo);
}

RFC_RC RfcGetRowCount(RFC_TABLE_HANDLE tableHandle, unsigned *rowCount, RFC_ERROR_INFO *errorInfo) {
  StandinTable *table = tableOf(tableHandle);
  if (table == nullptr)
    return invalidHandle(errorInfo);
  *rowCount = static_cast<unsigned>(table->rows.size());
  return StandinOk(errorInfo);
}

// A null or non-table handle is reported as RFC_TABLE_MOVE_EOF here, not as an invalid handle.
RFC_STRUCTURE_HANDLE RfcGetCurrentRow(RFC_TABLE_HANDLE tableHandle, RFC_ERROR_INFO *errorInfo) {
  StandinTable *table = tableOf(tableHandle);
  if (table == nullptr || table->current >= table->rows.size()) {
    StandinFail(errorInfo, RFC_TABLE_MOVE_EOF, EXTERNAL_RUNTIME_FAILURE, "RFC_TABLE_MOVE_EOF",
                "The table has no current row");
    return nullptr;
  }
  StandinOk(errorInfo);
  return static_cast<StandinContainer *>(&table->rows[table->current]);
}

} // extern "C"
