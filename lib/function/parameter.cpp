#include "function/parameter.h"

#include "core/allocator.h"
#include "core/error.h"
#include "core/rfc_binding.h"
#include "core/string.h"
#include "dictionary/conversion.h"
#include "function/extractor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A parameter's operations need its value buffer; records
// kErrorParameterArgument without.
bool usable(const Parameter *parameter) {
  if (parameter && parameter->value)
    return true;
  ErrorSet(kErrorParameterArgument);
  return false;
}

// The decimal text of number ("%ld": an optional minus and the digits).
struct NumberText {
  char text[16];
  explicit NumberText(int32_t number) { std::snprintf(text, sizeof text, "%ld", static_cast<long>(number)); }
};

// Whether number, written as text, can be stored whole in a value of this
// type, length and decimals; an integer that a type cannot hold is refused
// rather than cut, clamped or widened to the field's largest value.
bool numberFits(int32_t number, const char *text, uint32_t type, uint32_t length, uint32_t decimals) {
  uint64_t textLength = std::strlen(text);
  switch (type) {
  case kRfcTypeChar:
    return textLength <= length;
  case kRfcTypeNumText: // digits only: no sign
    return number >= 0 && textLength <= length;
  case kRfcTypeInt:
    return length == 4;
  case kRfcTypeInt2:
    return length == 2 && number >= -32768 && number <= 32767;
  case kRfcTypeInt1:
    return length == 1 && number >= 0 && number <= 255;
  case kRfcTypeFloat:
    return length == 8;
  case kRfcTypePacked: {
    uint64_t digits = number == 0 ? 0 : textLength - (number < 0 ? 1 : 0) + decimals;
    return length > 0 && digits <= 2 * static_cast<uint64_t>(length) - 1;
  }
  default: // date, time, raw bytes, tables and structures hold no number
    return false;
  }
}

// The element of that name, when it lies inside the value; null after recording
// kErrorParameterNotFound (no such element) or kErrorParameterArgument (outside
// the value).
const Element *findElement(Parameter *parameter, const char *name) {
  const Element *element = StructureFindElement(parameter->structure, name);
  if (!element) {
    ErrorSet(kErrorParameterNotFound);
    return nullptr;
  }
  if (static_cast<uint64_t>(element->offset) + element->length > parameter->length) {
    ErrorSet(kErrorParameterArgument);
    return nullptr;
  }
  return element;
}

// The common first steps of the element operations.
const Element *elementOf(Parameter *parameter, const char *name) {
  if (!name) {
    ErrorSet(kErrorParameterArgument);
    return nullptr;
  }
  return usable(parameter) ? findElement(parameter, name) : nullptr;
}

// Copies length bytes into a new buffer; null when memory runs out.
char *copyBytes(const void *bytes, uint32_t length) {
  auto *copy = static_cast<char *>(AllocatorAlloc(length));
  if (copy)
    std::memcpy(copy, bytes, length);
  return copy;
}

// Applies the default text as R/3 reports it; false when memory ran out.
bool applyDefault(Parameter *parameter, const char *defaultText) {
  if (!defaultText || std::strncmp(defaultText, "SY-", 3) == 0) {
    ParameterReset(parameter); // a system field: known only at run time
    return true;
  }
  if (StringCompareNoCase(defaultText, "SPACE") == 0) {
    parameter->defaultValue = static_cast<char *>(AllocatorAlloc(parameter->length));
    if (!parameter->defaultValue)
      return false;
    std::memset(parameter->defaultValue, ' ', parameter->length);
    ParameterReset(parameter);
    return true;
  }
  // A copy from the allocator, so that running out of memory is a failed
  // creation rather than an exception.
  AllocatorText copy(AllocatorDuplicate(defaultText));
  if (!copy)
    return false;
  char *text = copy.get();
  if (text[0] == '\'') { // a quoted literal: drop the first and the last byte
    size_t length = std::strlen(text);
    text[length > 1 ? length - 1 : 0] = '\0';
    text += length > 1 ? 1 : 0;
  }
  if (ParameterSetText(parameter, text)) {
    parameter->defaultValue = copyBytes(parameter->value, parameter->length);
    if (!parameter->defaultValue)
      return false;
  }
  return true; // a default that cannot be converted leaves none
}

} // namespace

Parameter *ParameterCreateWithDecimals(const char *name, uint32_t length, uint32_t type,
                                       uint32_t decimals, const char *defaultText) {
  auto *parameter = static_cast<Parameter *>(AllocatorAlloc(sizeof(Parameter)));
  if (!parameter) {
    ErrorSet(kErrorParameterCreate);
    return nullptr;
  }
  parameter->name = StringUpperCopy(name ? name : "__PARAM_DUMMY__");
  parameter->type = type;
  parameter->length = length;
  parameter->decimals = decimals;
  parameter->value = static_cast<char *>(AllocatorAlloc(length));
  // A parameter without name or value would fail every later operation and
  // could not be handed to a call: creation fails instead.
  if (!parameter->name || !parameter->value || !applyDefault(parameter, defaultText)) {
    ParameterDestroy(parameter);
    ErrorSet(kErrorParameterCreate);
    return nullptr;
  }
  return parameter;
}

Parameter *ParameterCreate(const char *name, uint32_t length, uint32_t type, const char *defaultText) {
  return ParameterCreateWithDecimals(name, length, type, 0, defaultText);
}

void ParameterDestroy(Parameter *parameter) {
  if (!parameter) {
    ErrorSet(kErrorParameterArgument);
    return;
  }
  for (char *owned : {parameter->name, parameter->value, parameter->defaultValue})
    AllocatorFreeOptional(owned);
  AllocatorFree(parameter);
}

int ParameterIsStructured(Parameter *parameter) {
  if (!parameter) {
    ErrorSet(kErrorParameterArgument);
    return 0;
  }
  return parameter->structure ? 1 : 0;
}

namespace {

// The value every field of the parameter's type starts from, ignoring any
// default. Bytes between the fields of a structure are zero.
void fillInitial(Parameter *parameter) {
  if (parameter->structure) {
    std::memset(parameter->value, 0, parameter->length);
    StructureFillInitial(parameter->structure, parameter->value, parameter->length, 0x00);
  } else {
    ConversionFillInitial(parameter->type, parameter->value, parameter->length);
  }
}

// A value the caller sets replaces the whole value: it starts from the
// type's initial bytes, not from the default, so that a text shorter than
// the default leaves none of the default's characters behind it.
int setFromText(Parameter *parameter, const char *text) {
  fillInitial(parameter);
  return ConversionFromText(parameter->value, parameter->type, parameter->length,
                            parameter->decimals, text);
}

} // namespace

int ParameterReset(Parameter *parameter) {
  if (!usable(parameter))
    return 0;
  if (parameter->defaultValue)
    std::memcpy(parameter->value, parameter->defaultValue, parameter->length);
  else
    fillInitial(parameter);
  return 1;
}

int ParameterSetText(Parameter *parameter, const char *text) {
  if (!usable(parameter))
    return 0;
  if (!text) {
    ErrorSet(kErrorParameterArgument);
    return 0;
  }
  return setFromText(parameter, text);
}

int ParameterSetInt(Parameter *parameter, int32_t number) {
  if (!usable(parameter))
    return 0;
  NumberText written(number);
  if (!numberFits(number, written.text, parameter->type, parameter->length, parameter->decimals))
    return 0;
  return setFromText(parameter, written.text);
}

char *ParameterGetText(Parameter *parameter) {
  if (!usable(parameter))
    return nullptr;
  return ConversionToText(parameter->value, parameter->type, parameter->length, parameter->decimals);
}

int32_t ParameterGetInt(Parameter *parameter) { return ExtractorGetInt(parameter); }

int ParameterSetElementText(Parameter *parameter, const char *elementName, const char *text) {
  if (!text) {
    ErrorSet(kErrorParameterArgument);
    return 0;
  }
  const Element *element = elementOf(parameter, elementName);
  if (!element)
    return 0;
  return ConversionFromText(parameter->value + element->offset, element->type, element->length,
                            element->decimals, text);
}

int ParameterSetElementInt(Parameter *parameter, const char *elementName, int32_t number) {
  const Element *element = elementOf(parameter, elementName);
  if (!element)
    return 0;
  NumberText written(number);
  if (!numberFits(number, written.text, element->type, element->length, element->decimals))
    return 0;
  return ConversionFromText(parameter->value + element->offset, element->type, element->length,
                            element->decimals, written.text);
}

char *ParameterGetElementText(Parameter *parameter, const char *elementName) {
  const Element *element = elementOf(parameter, elementName);
  if (!element)
    return nullptr;
  return ConversionToText(parameter->value + element->offset, element->type, element->length,
                          element->decimals);
}

int32_t ParameterGetElementInt(Parameter *parameter, const char *elementName) {
  const Element *element = elementOf(parameter, elementName);
  if (!element)
    return 0;
  switch (element->type) {
  case kRfcTypeChar:
  case kRfcTypeNumText:
  case kRfcTypeInt:
  case kRfcTypeInt2:
  case kRfcTypeInt1:
    return ExtractorIntFromBytes(parameter->value + element->offset, element->type, element->length);
  default:
    return 0;
  }
}
