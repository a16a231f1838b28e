#include "driver/value_check.h"

#include "core/allocator.h"
#include "core/error.h"
#include "core/rfc_binding.h"
#include "core/string.h"
#include "dictionary/conversion.h"

#include <cstring>
#include <new>
#include <string>

namespace {

// The most characters a number's text may hold before its blanks: no field
// takes a longer one.
constexpr uint64_t kNumberTextMost = 256;

// The most bytes one character takes in any user's character set (UTF-8).
constexpr uint64_t kBytesPerCharacterMost = 4;

int noMemory(std::FILE *err) {
  std::fputs("No memory.\n", err);
  return 0;
}

int refuse(std::FILE *err, const ValuePlace &place, const std::string &what) {
  ValueCheckReport(err, place, what.c_str());
  return 0;
}

// The largest magnitude of a packed field: 2 x length - 1 digits, decimals
// of them after the point.
std::string packedMost(uint32_t length, uint32_t decimals) {
  uint64_t digits = 2 * static_cast<uint64_t>(length) - 1;
  uint64_t integer = digits > decimals ? digits - decimals : 0;
  std::string most = integer ? std::string(integer, '9') : "0";
  if (decimals > 0) {
    uint64_t nines = digits < decimals ? digits : decimals;
    most += '.' + std::string(decimals - nines, '0') + std::string(nines, '9');
  }
  return most;
}

// What a number field holds, for the message that refuses one it cannot.
std::string rangeText(const ValueField &field) {
  switch (field.type) {
  case kRfcTypeInt:
    return "-2147483648 to 2147483647";
  case kRfcTypeInt2:
    return "-32768 to 32767";
  case kRfcTypeInt1:
    return "0 to 255";
  default: {
    std::string most = packedMost(field.length, field.decimals);
    return "-" + most + " to " + most;
  }
  }
}

// The text in the system's code page, or null after the message.
char *toSystem(const ValueInput &input, const ValuePlace &place, const char *text) {
  CharsetStatus status = CharsetStatus::kDone;
  char *converted = CharsetToSystem(input.charset, text, std::strlen(text), nullptr, &status);
  switch (status) {
  case CharsetStatus::kDone:
    break;
  case CharsetStatus::kNotHeld:
    refuse(input.err, place,
           std::string("holds a character that the system's code page ") +
               CharsetSystemName(input.charset) + " cannot hold");
    break;
  case CharsetStatus::kInvalid:
    refuse(input.err, place,
           std::string("is no valid text in the character set ") + CharsetUserName(input.charset));
    break;
  case CharsetStatus::kNoMemory:
    noMemory(input.err);
    break;
  }
  return converted;
}

// 1 when the system's text is one the field takes whole; else 0 after the
// message.
int checkText(const ValueInput &input, const ValuePlace &place, const ValueField &field,
              const char *text) {
  switch (ConversionCheckText(field.type, field.length, text)) {
  case ConversionTextCheck::kTooLong:
    ValueCheckReportTooLong(input.err, place, field);
    return 0;
  case ConversionTextCheck::kInvalid:
    return refuse(input.err, place, "is no valid value of its type");
  case ConversionTextCheck::kNoMemory:
    return noMemory(input.err);
  case ConversionTextCheck::kTaken:
    break;
  }
  switch (ConversionFitsField(field.type, field.length, field.decimals, text)) {
  case 0:
    return refuse(input.err, place, "is out of range: the field holds " + rangeText(field));
  case -1:
    return noMemory(input.err);
  default:
    return 1;
  }
}

// Raw bytes from an odd count of hexadecimal digits, as ABAP moves a text
// into a raw field: the digits fill the bytes from the left, so the last
// one is a high half and its low half is 0 (A1B gives A1 B0). The
// conversion would read them from the right instead (0A 1B), a different
// value: the text gets its 0 here. A new text, or text itself when its
// count is even; null when memory ran out.
char *evenHexDigits(char *text) {
  size_t digits = 0;
  while (StringHexDigit(text[digits]) >= 0)
    ++digits;
  if (digits % 2 == 0)
    return text;
  auto *padded = static_cast<char *>(AllocatorAlloc(digits + 2));
  if (padded) {
    std::memcpy(padded, text, digits);
    padded[digits] = '0';
  }
  AllocatorFree(text);
  return padded;
}

// The checked text in the system's code page, or null after the message.
char *checkedText(const ValueInput &input, const ValuePlace &place, const ValueField &field,
                  const char *text) {
  AllocatorText systemText(toSystem(input, place, text));
  if (!systemText || !checkText(input, place, field, systemText.get()))
    return nullptr;
  if (field.type != kRfcTypeBytes)
    return systemText.release();
  char *even = evenHexDigits(systemText.release());
  if (!even)
    noMemory(input.err);
  return even;
}

int convert(const ValueInput &input, const ValuePlace &place, const ValueField &field,
            const char *text, unsigned char *bytes) {
  AllocatorText systemText(checkedText(input, place, field, text));
  if (!systemText)
    return 0;
  ConversionFillInitial(field.type, bytes, field.length, field.otherFill);
  if (ConversionFromText(bytes, field.type, field.length, field.decimals, systemText.get()))
    return 1;
  if (ErrorGetLast() == kErrorAllocatorAlloc)
    return noMemory(input.err);
  // A binary number of a length not its own has no text form to take.
  return refuse(input.err, place, "cannot be set: the field has no text form");
}

// Runs work, which may make the messages' texts with the standard library's
// strings; memory running out there is said as any other.
template <typename Result, typename Work>
Result containNoMemory(const ValueInput &input, Result failure, Work work) {
  try {
    ErrorSet(0);
    return work();
  } catch (const std::bad_alloc &) {
    ErrorSet(kErrorAllocatorAlloc);
    noMemory(input.err);
    return failure;
  }
}

} // namespace

uint64_t ValueCheckByteLimit(const ValueField &field) {
  uint64_t limit = ConversionTextLimit(field.type, field.length);
  return limit ? limit * kBytesPerCharacterMost : kNumberTextMost;
}

void ValueCheckReportTooLong(std::FILE *err, const ValuePlace &place, const ValueField &field) {
  uint64_t limit = ConversionTextLimit(field.type, field.length);
  refuse(err, place, "is longer than " + std::to_string(limit ? limit : kNumberTextMost) + " characters");
}

void ValueCheckReport(std::FILE *err, const ValuePlace &place, const char *what) {
  std::fprintf(err, "ERROR: Value for %s %s%s%s %s.\n", place.kind, place.owner,
               place.field ? " field " : "", place.field ? place.field : "", what);
}

int ValueCheckConvert(const ValueInput &input, const ValuePlace &place, const ValueField &field,
                      const char *text, unsigned char *bytes) {
  return containNoMemory(input, 0, [&] { return convert(input, place, field, text, bytes); });
}

char *ValueCheckText(const ValueInput &input, const ValuePlace &place, const ValueField &field,
                     const char *text) {
  return containNoMemory<char *>(input, nullptr,
                                 [&] { return checkedText(input, place, field, text); });
}
