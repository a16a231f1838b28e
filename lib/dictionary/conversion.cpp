#include "dictionary/conversion.h"

#include "core/allocator.h"
#include "core/error.h"
#include "core/rfc_binding.h"
#include "core/string.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A new text with the given characters, or null (the allocator records why).
char *newText(std::string_view text) {
  auto *copy = static_cast<char *>(AllocatorAlloc(text.size() + 1));
  if (copy)
    std::memcpy(copy, text.data(), text.size());
  return copy;
}

// Adds 1 to a string of decimal digits, growing it on a carry out of the
// first digit; an empty string counts as 0.
void incrementDigits(std::string &digits) {
  for (size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
}

// A number read from text: value = digits x 10^exponent, exactly.
struct Decimal {
  std::string digits;      // significant digits, no leading zeros; empty for 0
  long long exponent = 0;
  bool negative = false;   // a minus before or after a non-zero number
  const char *begin = nullptr; // the number as written (sign included), for strtod
  const char *end = nullptr;   // empty range when the text holds no number
  const char *rest = nullptr;  // after the number and a minus written after it
};

// Exponents beyond this cannot matter: no field has that many digits.
constexpr long long kExponentCap = 1000000000000LL;

// Reads the leading number of text as the C library's decimal conversion
// does (white space, sign, digits, point, exponent), and also takes a minus
// written right after the number when no sign stood before it.
Decimal parseDecimal(const char *text) {
  Decimal number;
  const char *p = text;
  while (isBlank(*p))
    ++p;
  const char *start = p;
  bool signGiven = (*p == '+' || *p == '-');
  bool minus = (*p == '-');
  if (signGiven)
    ++p;
  std::string mantissa;
  long long fractionDigits = 0;
  for (; isDigit(*p); ++p)
    mantissa.push_back(*p);
  if (*p == '.') {
    const char *q = p + 1;
    for (; isDigit(*q); ++q, ++fractionDigits)
      mantissa.push_back(*q);
    if (!mantissa.empty())
      p = q;
  }
  if (mantissa.empty()) {
    number.rest = text; // no number at all: 0
    return number;
  }
  if (*p == 'e' || *p == 'E') {
    const char *q = p + 1;
    bool expMinus = (*q == '-');
    if (*q == '+' || *q == '-')
      ++q;
    if (isDigit(*q)) {
      long long exponent = 0;
      for (; isDigit(*q); ++q)
        if (exponent < kExponentCap)
          exponent = exponent * 10 + (*q - '0');
      number.exponent = expMinus ? -exponent : exponent;
      p = q;
    }
  }
  number.begin = start;
  number.end = p;
  number.rest = p;
  if (!signGiven && *p == '-') {
    minus = true;
    ++number.rest;
  }
  number.exponent -= fractionDigits;
  size_t first = mantissa.find_first_not_of('0');
  if (first != std::string::npos) {
    size_t last = mantissa.find_last_not_of('0');
    number.exponent += static_cast<long long>(mantissa.size() - 1 - last);
    number.digits = mantissa.substr(first, last - first + 1);
  }
  number.negative = minus && !number.digits.empty();
  return number;
}

// The magnitude of number x 10^shift rounded to an integer (halves away from
// zero) as decimal digits without leading zeros (empty for 0). False when it
// needs more than maxDigits digits; digits is then undefined.
bool roundToInteger(const Decimal &number, long long shift, uint64_t maxDigits, std::string &digits) {
  digits.clear();
  if (number.digits.empty())
    return true;
  long long exponent = number.exponent + shift;
  long long size = static_cast<long long>(number.digits.size());
  if (exponent >= 0) {
    if (static_cast<uint64_t>(size + exponent) > maxDigits)
      return false;
    digits = number.digits;
    digits.append(static_cast<size_t>(exponent), '0');
    return true;
  }
  long long integerDigits = size + exponent; // digits before the point; may be <= 0
  if (integerDigits > 0)
    digits = number.digits.substr(0, static_cast<size_t>(integerDigits));
  if (integerDigits >= 0 && number.digits[static_cast<size_t>(integerDigits)] >= '5')
    incrementDigits(digits);
  return digits.size() <= maxDigits;
}

// --- text from values ---------------------------------------------------

// The digits of a packed value (every half-byte but the sign, each added as
// accumulator x 10 + half-byte, so half-bytes above 9 count with their value)
// and whether the sign half-byte is D.
std::string packedDigits(const unsigned char *bytes, uint32_t length, bool &negative) {
  std::string digits;
  auto add = [&digits](unsigned nibble) {
    if (nibble >= 10) { // acc x 10 + n == (acc + 1) x 10 + (n - 10)
      incrementDigits(digits);
      nibble -= 10;
    }
    digits.push_back(static_cast<char>('0' + nibble));
  };
  negative = false;
  for (uint32_t i = 0; i < length; ++i) {
    add(bytes[i] >> 4);
    if (i + 1 < length)
      add(bytes[i] & 0x0F);
    else
      negative = (bytes[i] & 0x0F) == 0x0D;
  }
  return digits;
}

// Digits after the point of a packed text: "%f"'s six, or as many as the
// field has decimals, up to a bound no dictionary field reaches.
constexpr size_t kFractionShown = 6;
constexpr size_t kFractionMost = 64;

// "%f" shape of digits x 10^-decimals: the integer part without leading
// zeros (at least one digit), a point, the shown decimals rounded half away
// from zero.
std::string packedText(const std::string &digits, uint32_t decimals, bool negative) {
  const size_t shownDecimals =
      decimals > kFractionShown ? std::min<size_t>(decimals, kFractionMost) : kFractionShown;
  const long long lowestPower = -static_cast<long long>(shownDecimals);
  long long size = static_cast<long long>(digits.size());
  // The digit standing for 10^power, 0 outside the value.
  auto digitAt = [&](long long power) {
    long long index = size - 1 - (power + static_cast<long long>(decimals));
    return (index >= 0 && index < size) ? digits[static_cast<size_t>(index)] : '0';
  };
  long long highest = size - 1 - static_cast<long long>(decimals);
  std::string shown; // the integer digits and the shown decimals, no point
  for (long long power = highest < -1 ? -1 : highest; power >= lowestPower; --power)
    shown.push_back(digitAt(power));
  if (digitAt(lowestPower - 1) >= '5')
    incrementDigits(shown);
  size_t integerDigits = shown.size() - shownDecimals;
  size_t zeros = 0;
  while (zeros + 1 < integerDigits && shown[zeros] == '0')
    ++zeros;
  shown.erase(0, zeros);
  if (shown.size() == shownDecimals)
    shown.insert(shown.begin(), '0');
  shown.insert(shown.size() - shownDecimals, 1, '.');
  if (negative)
    shown.insert(shown.begin(), '-');
  return shown;
}

char *hexText(const unsigned char *bytes, uint32_t length) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(2 * static_cast<size_t>(length));
  for (uint32_t i = 0; i < length; ++i) {
    text.push_back(kHex[bytes[i] >> 4]);
    text.push_back(kHex[bytes[i] & 0x0F]);
  }
  return newText(text);
}

// The byte count that a float or an integer type needs; 0 for other types.
uint32_t binaryLength(uint32_t type) {
  switch (type) {
  case kRfcTypeFloat: return 8;
  case kRfcTypeInt: return 4;
  case kRfcTypeInt2: return 2;
  case kRfcTypeInt1: return 1;
  default: return 0;
  }
}

char *binaryText(const void *value, uint32_t type) {
  char buffer[64];
  switch (type) {
  case kRfcTypeFloat: {
    double number;
    std::memcpy(&number, value, sizeof number);
    std::snprintf(buffer, sizeof buffer, "%32.17g", number);
    break;
  }
  default: // the binary integers
    std::snprintf(buffer, sizeof buffer, "%ld",
                  static_cast<long>(ConversionIntFromBytes(value, type, binaryLength(type))));
    break;
  }
  return newText(buffer);
}

// --- values from text ---------------------------------------------------

void copyLeft(char *destination, uint32_t length, const char *text) {
  size_t n = strnlen(text, length);
  std::memcpy(destination, text, n);
}

void copyRight(char *destination, uint32_t length, const char *text) {
  size_t n = strnlen(text, length);
  std::memcpy(destination + (length - n), text, n);
}

void floatFromText(void *destination, const char *text) {
  Decimal number = parseDecimal(text);
  double value = 0.0;
  if (number.begin != number.end) {
    // Only the decimal number itself goes to strtod, which would otherwise
    // also read hexadecimal, infinity and NaN notations.
    std::string written(number.begin, number.end);
    value = std::strtod(written.c_str(), nullptr);
    if (number.negative && written[0] != '-')
      value = -value; // the trailing minus
  }
  std::memcpy(destination, &value, sizeof value);
}

void integerFromText(void *destination, uint32_t type, const char *text) {
  Decimal number = parseDecimal(text);
  long long low = -2147483648LL, high = 2147483647LL;
  if (type == kRfcTypeInt2)
    low = -32768, high = 32767;
  else if (type == kRfcTypeInt1)
    low = 0, high = 255;
  std::string digits;
  long long value = high + 1; // beyond every range unless the digits say otherwise
  if (roundToInteger(number, 0, 10, digits))
    value = digits.empty() ? 0 : std::stoll(digits);
  if (number.negative)
    value = -value;
  value = value < low ? low : (value > high ? high : value);
  if (type == kRfcTypeInt) {
    auto stored = static_cast<int32_t>(value);
    std::memcpy(destination, &stored, sizeof stored);
  } else if (type == kRfcTypeInt2) {
    auto stored = static_cast<int16_t>(value);
    std::memcpy(destination, &stored, sizeof stored);
  } else {
    *static_cast<unsigned char *>(destination) = static_cast<unsigned char>(value);
  }
}

void packedFromText(unsigned char *destination, uint32_t length, uint32_t decimals, const char *text) {
  Decimal number = parseDecimal(text);
  uint64_t capacity = 2 * static_cast<uint64_t>(length) - 1;
  std::memset(destination, 0, length);
  std::string digits;
  bool fits = roundToInteger(number, static_cast<long long>(decimals), capacity, digits);
  // A value that rounds to 0 is positive: a negative zero would read back
  // as "-0.000000" and that as a positive zero.
  unsigned char sign = number.negative && (!fits || !digits.empty()) ? 0x0D : 0x0C;
  if (!fits) {
    // Too many digits: the largest magnitude of the field, with the input's sign.
    std::memset(destination, 0x99, length - 1);
    destination[length - 1] = static_cast<unsigned char>(0x90 | sign);
    return;
  }
  destination[length - 1] = sign;
  // Digit j from the right goes to byte length-1-(j+1)/2: the high half-byte
  // for even j, the low one for odd j.
  size_t count = digits.size();
  for (size_t j = 0; j < count; ++j) {
    unsigned digit = static_cast<unsigned>(digits[count - 1 - j] - '0');
    unsigned char &byte = destination[length - 1 - (j + 1) / 2];
    byte = static_cast<unsigned char>(j % 2 == 0 ? (byte | digit << 4) : (byte | digit));
  }
}

// The number of hexadecimal digits text starts with.
size_t hexDigits(const char *text) {
  size_t count = 0;
  while (StringHexDigit(text[count]) >= 0)
    ++count;
  return count;
}

bool onlyBlanks(const char *text) {
  while (*text == ' ')
    ++text;
  return *text == '\0';
}

// Whether text fits a field of limit characters: anything after them blank.
bool fitsField(const char *text, uint64_t limit) {
  return strnlen(text, limit) < limit || onlyBlanks(text + limit);
}

bool allDigits(const char *text, size_t count) {
  return std::all_of(text, text + count, isDigit);
}

ConversionTextCheck checkNumber(uint32_t type, const char *text) {
  Decimal number = parseDecimal(text);
  if (!onlyBlanks(number.rest))
    return ConversionTextCheck::kInvalid;
  if (type == kRfcTypeFloat && number.begin != number.end &&
      std::isinf(std::strtod(std::string(number.begin, number.end).c_str(), nullptr)))
    return ConversionTextCheck::kInvalid;
  return ConversionTextCheck::kTaken;
}

bool isNumberType(uint32_t type) {
  return type == kRfcTypePacked || binaryLength(type) != 0;
}

int bytesFromText(unsigned char *destination, const char *text) {
  size_t used = hexDigits(text);
  unsigned pending = 0;
  size_t written = 0;
  for (size_t i = 0; i < used; ++i) {
    int digit = StringHexDigit(text[i]);
    if ((used - 1 - i) % 2 == 1) {
      pending = static_cast<unsigned>(digit); // high half of a byte still being built
    } else {
      destination[written++] = static_cast<unsigned char>(pending << 4 | static_cast<unsigned>(digit));
      pending = 0;
    }
  }
  return 1;
}

char *toText(const void *value, uint32_t type, uint32_t length, uint32_t decimals) {
  const auto *bytes = static_cast<const unsigned char *>(value);
  switch (type) {
  case kRfcTypeChar:
  case kRfcTypeDate:
  case kRfcTypeTime:
  case kRfcTypeNumText:
    return StringCopyTrimmed(static_cast<const char *>(value), length);
  case kRfcTypePacked: {
    bool negative = false;
    std::string digits = packedDigits(bytes, length, negative);
    return newText(packedText(digits, decimals, negative));
  }
  case kRfcTypeBytes:
    return hexText(bytes, length);
  case kRfcTypeFloat:
  case kRfcTypeInt:
  case kRfcTypeInt2:
  case kRfcTypeInt1:
    return length == binaryLength(type) ? binaryText(value, type) : nullptr;
  default: // the table type and codes above 10 have no text form
    return nullptr;
  }
}

int fromText(void *destination, uint32_t type, uint32_t length, uint32_t decimals, const char *text) {
  auto *bytes = static_cast<unsigned char *>(destination);
  switch (type) {
  case kRfcTypeNumText:
    copyRight(static_cast<char *>(destination), length, text);
    return 1;
  case kRfcTypePacked:
    if (length == 0)
      return 0; // no room even for the sign
    packedFromText(bytes, length, decimals, text);
    return 1;
  case kRfcTypeBytes:
    return bytesFromText(bytes, text);
  case kRfcTypeFloat:
  case kRfcTypeInt:
  case kRfcTypeInt2:
  case kRfcTypeInt1:
    if (length != binaryLength(type))
      return 0;
    if (type == kRfcTypeFloat)
      floatFromText(destination, text);
    else
      integerFromText(destination, type, text);
    return 1;
  default: // character, date, time, table and every other code: plain copy
    copyLeft(static_cast<char *>(destination), length, text);
    return 1;
  }
}

ConversionTextCheck checkText(uint32_t type, uint32_t length, const char *text) {
  if (isNumberType(type))
    return checkNumber(type, text);
  uint64_t limit = ConversionTextLimit(type, length);
  if (!fitsField(text, limit))
    return ConversionTextCheck::kTooLong;
  size_t used = strnlen(text, limit);
  bool valid = true;
  switch (type) {
  case kRfcTypeNumText:
  case kRfcTypeDate:
  case kRfcTypeTime:
    valid = allDigits(text, used);
    break;
  case kRfcTypeBytes:
    valid = onlyBlanks(text + hexDigits(text));
    break;
  default: // character, table type, other codes: any characters
    break;
  }
  return valid ? ConversionTextCheck::kTaken : ConversionTextCheck::kInvalid;
}

// Whether a number text that checkText takes keeps its value in the field
// once rounded as fromText rounds it; fromText would clamp it otherwise.
bool numberFits(uint32_t type, uint32_t length, uint32_t decimals, const char *text) {
  Decimal number = parseDecimal(text);
  std::string digits;
  switch (type) {
  case kRfcTypePacked:
    return length > 0 &&
           roundToInteger(number, static_cast<long long>(decimals), 2 * static_cast<uint64_t>(length) - 1,
                          digits);
  case kRfcTypeInt:
  case kRfcTypeInt2:
  case kRfcTypeInt1: {
    if (!roundToInteger(number, 0, 10, digits))
      return false;
    long long value = digits.empty() ? 0 : std::stoll(digits);
    if (number.negative)
      value = -value;
    long long low = -2147483648LL, high = 2147483647LL;
    if (type == kRfcTypeInt2)
      low = -32768, high = 32767;
    else if (type == kRfcTypeInt1)
      low = 0, high = 255;
    return value >= low && value <= high;
  }
  default: // float: checkText refuses what lies beyond the double range
    return true;
  }
}

} // namespace

char *ConversionToText(const void *value, uint32_t type, uint32_t length, uint32_t decimals) {
  if (!value) {
    ErrorSet(kErrorConversionArgument);
    return nullptr;
  }
  // Memory for the working texts running out is the allocator's failure.
  return AllocatorContainNoMemory<char *>(nullptr, kErrorAllocatorAlloc,
                                          [&] { return toText(value, type, length, decimals); });
}

int ConversionFromText(void *destination, uint32_t type, uint32_t length, uint32_t decimals,
                       const char *text) {
  if (!destination || !text) {
    ErrorSet(kErrorConversionArgument);
    return 0;
  }
  // Reading a number's digits for the check allocates too.
  return AllocatorContainNoMemory(0, kErrorAllocatorAlloc, [&] {
    return checkText(type, length, text) == ConversionTextCheck::kTaken
               ? fromText(destination, type, length, decimals, text)
               : 0;
  });
}

uint64_t ConversionTextLimit(uint32_t type, uint32_t length) {
  if (isNumberType(type))
    return 0;
  return type == kRfcTypeBytes ? 2 * static_cast<uint64_t>(length) : length;
}

ConversionTextCheck ConversionCheckText(uint32_t type, uint32_t length, const char *text) {
  return AllocatorContainNoMemory(ConversionTextCheck::kNoMemory, kErrorAllocatorAlloc,
                                  [&] { return checkText(type, length, text); });
}

unsigned char ConversionInitialByte(uint32_t type, unsigned char other) {
  switch (type) {
  case kRfcTypeChar:
    return ' ';
  case kRfcTypeDate:
  case kRfcTypeTime:
  case kRfcTypeNumText:
    return '0';
  case kRfcTypePacked:
  case kRfcTypeBytes:
  case kRfcTypeFloat:
  case kRfcTypeInt:
  case kRfcTypeInt2:
  case kRfcTypeInt1:
    return 0x00;
  default:
    return other;
  }
}

void ConversionFillInitial(uint32_t type, void *buffer, size_t length, unsigned char other) {
  std::memset(buffer, ConversionInitialByte(type, other), length);
}

int32_t ConversionIntFromBytes(const void *bytes, uint32_t type, uint32_t length) {
  switch (type) {
  case kRfcTypeInt: {
    int32_t number = 0;
    if (length >= sizeof number)
      std::memcpy(&number, bytes, sizeof number);
    return number;
  }
  case kRfcTypeInt2: {
    int16_t number = 0;
    if (length >= sizeof number)
      std::memcpy(&number, bytes, sizeof number);
    return number;
  }
  case kRfcTypeInt1:
    return length >= 1 ? *static_cast<const unsigned char *>(bytes) : 0;
  default:
    return 0;
  }
}

int ConversionFitsField(uint32_t type, uint32_t length, uint32_t decimals, const char *text) {
  if (!text)
    return 0;
  return AllocatorContainNoMemory(-1, kErrorAllocatorAlloc,
                                  [&] { return numberFits(type, length, decimals, text) ? 1 : 0; });
}

bool ConversionHasTextForm(uint32_t type, uint32_t length) {
  switch (type) {
  case kRfcTypeTable:
    return false;
  case kRfcTypeFloat:
    return length == 8;
  case kRfcTypeInt:
    return length == 4;
  case kRfcTypeInt2:
    return length == 2;
  case kRfcTypeInt1:
    return length == 1;
  default:
    return type <= kRfcTypeLastScalar;
  }
}
