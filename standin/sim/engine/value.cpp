// SimValue: field access by name.
#include "sim/engine/value.h"

#include "sim/engine/text.h"
#include "wire/marshal.h"

#include <cstdlib>
#include <cstring>

namespace {

enum : uint32_t { kChar = 0, kPacked = 2, kBytes = 4, kNumText = 6, kFloat = 7, kInt = 8,
                  kInt2 = 9, kInt1 = 10 };

// Characters without their trailing blanks and zero bytes.
std::string characterText(const char *p, size_t length) {
  // The explicit length 2 keeps the zero byte in the padding set, which a plain literal would end
  // before.
  return std::string(SimTrimRight(std::string_view(p, length), std::string_view(" \0", 2)));
}

int64_t packedToInt(const unsigned char *p, size_t length) {
  if (length == 0)
    return 0;
  uint64_t v = 0; // wraps instead of overflowing for more than 19 digits
  for (size_t i = 0; i < length; ++i) {
    // Each byte holds two decimal digits, high nibble first; the last byte's low nibble is the
    // sign, so it is skipped: bytes 12 3D read 1, 2, 3 and give -123.
    v = v * 10 + (p[i] >> 4);
    if (i + 1 < length)
      v = v * 10 + (p[i] & 0x0F);
  }
  // Masking to 63 bits keeps the cast non-negative after a wrap.
  int64_t n = static_cast<int64_t>(v & INT64_MAX);
  // Only a sign nibble D reads as negative; C and any other nibble read as positive.
  return (p[length - 1] & 0x0F) == 0x0D ? -n : n;
}

// A number with more digits than the field holds becomes all 9s with its
// sign, as a packed value that does not fit its receiver does, never a
// number with its leading digits lost.
void intToPacked(int64_t number, unsigned char *p, size_t length) {
  if (length == 0)
    return;
  bool negative = number < 0;
  // Negating in unsigned arithmetic keeps INT64_MIN from overflowing.
  uint64_t v = negative ? 0 - static_cast<uint64_t>(number) : static_cast<uint64_t>(number);
  uint64_t largest = 0; // all 9s in the field's 2 * length - 1 digits, when below 2^64
  bool bounded = true;
  // A field of length bytes holds 2 * length - 1 digits, so length 2 allows 999; when 9s would
  // pass 2^64 the field holds any value and no clamp applies.
  for (size_t digits = 0; digits < 2 * length - 1; ++digits) {
    if (largest > (UINT64_MAX - 9) / 10) {
      bounded = false;
      break;
    }
    largest = largest * 10 + 9;
  }
  if (bounded && v > largest) {
    // For example -12345 into 2 bytes becomes 99 9D, that is -999.
    std::memset(p, 0x99, length);
    p[length - 1] = negative ? 0x9D : 0x9C;
    return;
  }
  std::memset(p, 0, length);
  p[length - 1] = static_cast<unsigned char>(((v % 10) << 4) | (negative ? 0x0D : 0x0C));
  v /= 10;
  // Fills from the second-to-last byte backwards, low nibble first; 123 into 2 bytes gives 3C
  // last, then 12.
  for (size_t i = length - 1; i-- > 0 && v > 0;) {
    p[i] = static_cast<unsigned char>(v % 10);
    v /= 10;
    p[i] |= static_cast<unsigned char>((v % 10) << 4);
    v /= 10;
  }
}

} // namespace

bool SimValueFind(const WireLayout &layout, std::string_view field, WireField *found) {
  // An empty name addresses a scalar value whole, which a structured layout does not have.
  if (field.empty()) {
    if (layout.type == kWireStructured)
      return false;
    *found = WireField();
    found->type = layout.type;
    found->length = layout.length;
    found->decimals = layout.decimals;
    return true;
  }
  for (const WireField &f : layout.fields) {
    // The first field of exactly that name wins; names are not folded to upper case.
    if (f.name == field) {
      *found = f;
      return true;
    }
  }
  return false;
}

std::string SimValueText(const WireLayout &layout, const char *value, std::string_view field) {
  WireField f;
  if (!SimValueFind(layout, field, &f))
    return std::string();
  const char *p = value + f.offset;
  switch (f.type) {
  case kInt:
  case kInt2:
  case kInt1:
  case kPacked:
    // Integers and packed numbers go through SimValueInt so that both read the same way.
    return std::to_string(SimValueInt(layout, value, field));
  case kBytes:
    return SimHex(std::string_view(p, f.length));
  case kFloat: {
    double d = 0;
    // A field whose length is not that of a double reads as 0.
    if (f.length == sizeof d)
      std::memcpy(&d, p, sizeof d);
    return std::to_string(d);
  }
  default:
    return characterText(p, f.length);
  }
}

bool SimValueSetText(const WireLayout &layout, char *value, std::string_view field,
                     std::string_view text) {
  WireField f;
  if (!SimValueFind(layout, field, &f))
    return false;
  char *p = value + f.offset;
  switch (f.type) {
  case kInt:
  case kInt2:
  case kInt1:
  case kPacked:
    // strtoll reads the leading digits only: "12AB" writes 12 and a text without digits writes 0.
    return SimValueSetInt(layout, value, field, std::strtoll(std::string(text).c_str(), nullptr, 10));
  case kNumText:
    MarshalScalar(kNumText, text.data(), text.size(), kNumText, p, f.length);
    return true;
  default:
    MarshalScalar(kChar, text.data(), text.size(), f.type, p, f.length);
    return true;
  }
}

int64_t SimValueInt(const WireLayout &layout, const char *value, std::string_view field) {
  WireField f;
  if (!SimValueFind(layout, field, &f))
    return 0;
  const char *p = value + f.offset;
  switch (f.type) {
  case kInt:
  case kInt2:
  case kInt1: {
    char wide[4] = {};
    // One- and two-byte integers are widened to four bytes by MarshalScalar before the copy into
    // an int32_t.
    MarshalScalar(f.type, p, f.length, kInt, wide, sizeof wide);
    int32_t v;
    std::memcpy(&v, wide, sizeof v);
    return v;
  }
  case kPacked:
    return packedToInt(reinterpret_cast<const unsigned char *>(p), f.length);
  default:
    // Character and numeric-text fields are trimmed first; "00042" reads as 42.
    return std::strtoll(characterText(p, f.length).c_str(), nullptr, 10);
  }
}

bool SimValueSetInt(const WireLayout &layout, char *value, std::string_view field, int64_t number) {
  WireField f;
  if (!SimValueFind(layout, field, &f))
    return false;
  char *p = value + f.offset;
  switch (f.type) {
  case kInt:
  case kInt2:
  case kInt1: {
    // The number is clamped to the 32-bit range before narrowing, so 2^40 writes INT32_MAX rather
    // than wrapped bits.
    int32_t v = static_cast<int32_t>(number < INT32_MIN ? INT32_MIN
                                     : number > INT32_MAX ? INT32_MAX
                                                          : number);
    char wide[4];
    std::memcpy(wide, &v, sizeof wide);
    MarshalScalar(kInt, wide, sizeof wide, f.type, p, f.length);
    return true;
  }
  case kPacked:
    intToPacked(number, reinterpret_cast<unsigned char *>(p), f.length);
    return true;
  default: {
    // Character and numeric-text fields receive the number as decimal text, laid out as
    // SimValueSetText would.
    std::string digits = std::to_string(number);
    if (f.type == kNumText)
      MarshalScalar(kNumText, digits.data(), digits.size(), kNumText, p, f.length);
    else
      MarshalScalar(kChar, digits.data(), digits.size(), f.type, p, f.length);
    return true;
  }
  }
}
