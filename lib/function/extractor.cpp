/*
 * Reads a Parameter's value as a trimmed text copy, a signed 32-bit integer or a packed-decimal
 * double. Binary integer types are delegated to the Conversion module. Every other type is parsed
 * as leading decimal text by a bounded scanner that never reads past the given length.
 */
#include "function/extractor.h"

#include "dictionary/conversion.h"

#include "core/error.h"
#include "core/rfc_binding.h"
#include "core/string.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Skips blanks, takes one optional sign, then digits. Accumulation stops once the magnitude passes
// 2^31, so the long long cannot overflow however many digits follow. For example, " -2147483649"
// ends at 2147483649 and returns INT32_MIN, while "2147483648" returns INT32_MAX.
int32_t leadingInteger(const char *text, uint32_t length) {
  uint32_t i = 0;
  while (i < length && isBlank(text[i]))
    ++i;
  bool negative = false;
  if (i < length && (text[i] == '+' || text[i] == '-'))
    negative = text[i++] == '-';
  long long magnitude = 0;
  constexpr long long kLimit = 2147483648LL; // |INT32_MIN|
  for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i)
    if (magnitude <= kLimit)
      magnitude = magnitude * 10 + (text[i] - '0');
  if (negative)
    return magnitude >= kLimit ? INT32_MIN : static_cast<int32_t>(-magnitude);
  return magnitude >= kLimit ? INT32_MAX : static_cast<int32_t>(magnitude);
}

} // namespace

int32_t ExtractorIntFromBytes(const void *bytes, uint32_t type, uint32_t length) {
  switch (type) {
  case kRfcTypeInt:
  case kRfcTypeInt2:
  case kRfcTypeInt1:
    return ConversionIntFromBytes(bytes, type, length);
  default:
    return leadingInteger(static_cast<const char *>(bytes), length);
  }
}

char *ExtractorGetText(Parameter *parameter) {
  if (!parameter || !parameter->value) {
    ErrorSet(kErrorExtractorArgument);
    return nullptr;
  }
  // A four-byte integer is read from its first four bytes, whatever the
  // value's length; a shorter value is no integer and is copied as text.
  if (parameter->type == kRfcTypeInt && parameter->length >= 4) {
    char buffer[16];
    // Sixteen bytes hold any int32 in decimal, so the text is never cut.
    std::snprintf(buffer, sizeof buffer, "%ld",
                  static_cast<long>(ExtractorIntFromBytes(parameter->value, kRfcTypeInt, 4)));
    return StringCopyTrimmed(buffer, std::strlen(buffer));
  }
  return StringCopyTrimmed(parameter->value, parameter->length);
}

int32_t ExtractorGetInt(Parameter *parameter) {
  if (!parameter || !parameter->value) {
    ErrorSet(kErrorExtractorArgument);
    return 0;
  }
  return ExtractorIntFromBytes(parameter->value, parameter->type, parameter->length);
}

double ExtractorGetPacked(Parameter *parameter) {
  if (!parameter || !parameter->value || parameter->type != kRfcTypePacked || parameter->length == 0)
    return 0.0;
  const auto *bytes = reinterpret_cast<const unsigned char *>(parameter->value);
  uint32_t last = parameter->length - 1;
  double number = 0.0;
  // Every byte but the last holds two digits, high nibble first. The last byte holds one digit and
  // the sign nibble. For example, 0x12 0x3D with one decimal gives 123, then 12.3, then -12.3.
  for (uint32_t i = 0; i < last; ++i)
    number = (number * 10 + (bytes[i] >> 4)) * 10 + (bytes[i] & 0x0F);
  number = number * 10 + (bytes[last] >> 4);
  if (parameter->decimals > 0)
    number /= std::pow(10.0, static_cast<double>(parameter->decimals));
  return (bytes[last] & 0x0F) == 0x0D ? -number : number;
}
