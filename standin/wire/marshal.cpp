// Marshal: value movement between layouts (rules in marshal.h).
#include "wire/marshal.h"

#include <algorithm>
#include <cstring>

namespace {

// The RFC type codes this file treats apart from the rest; a code not listed here takes the
// default branches below, with zero bytes as its initial value and a plain byte copy as its move.
enum : uint32_t {
  kChar = 0,
  kDate = 1,
  kPacked = 2,
  kTime = 3,
  kBytes = 4,
  kNumText = 6,
  kFloat = 7,
  kInt = 8,
  kInt2 = 9,
  kInt1 = 10,
};

bool isInteger(uint32_t type) { return type == kInt || type == kInt2 || type == kInt1; }

// Reads a little-endian integer of the given type from length bytes; a
// length other than the type's own reads what is there.
int64_t readInteger(uint32_t type, const char *source, size_t length) {
  // n is the number of bytes actually read: the type's own width, capped by length. A 2-byte
  // source of kInt therefore reads two bytes and takes its sign from bit 15.
  size_t n = std::min<size_t>(length, type == kInt ? 4 : type == kInt2 ? 2 : 1);
  uint64_t raw = 0;
  for (size_t i = 0; i < n; ++i)
    raw |= uint64_t{static_cast<unsigned char>(source[i])} << (8 * i);
  // kInt1 is read unsigned, so a byte 0xFF gives 255, not -1. An empty source (n of 0) gives 0.
  if (type == kInt1 || n == 0)
    return static_cast<int64_t>(raw);
  // Sign extension by xor and subtract. For n of 2 and raw 0xFFFE, sign is 0x8000: 0xFFFE ^ 0x8000
  // = 0x7FFE, and 0x7FFE - 0x8000 = -2. For raw 0x0005 it gives 0x8005 - 0x8000 = 5.
  uint64_t sign = uint64_t{1} << (8 * n - 1);
  return static_cast<int64_t>(raw ^ sign) - static_cast<int64_t>(sign);
}

void writeInteger(uint32_t type, int64_t value, char *destination, size_t length) {
  // The destination type's range; kInt1 runs from 0 to 255. So -3 into kInt1 writes 0, and 70000
  // into kInt2 writes 32767.
  int64_t low = type == kInt ? INT32_MIN : type == kInt2 ? INT16_MIN : 0;
  int64_t high = type == kInt ? INT32_MAX : type == kInt2 ? INT16_MAX : 255;
  value = std::clamp(value, low, high);
  uint64_t raw = static_cast<uint64_t>(value);
  // Bytes beyond the type's own width are zeroed, so a destination longer than its type never
  // keeps old bytes.
  std::memset(destination, 0, length);
  size_t n = std::min<size_t>(length, type == kInt ? 4 : type == kInt2 ? 2 : 1);
  for (size_t i = 0; i < n; ++i)
    destination[i] = static_cast<char>((raw >> (8 * i)) & 0xFF);
}

// Right-aligned packed number: leading bytes that do not fit must be zero,
// else the value saturates to all nines with its sign.
void movePacked(const char *source, size_t sourceLength, char *destination, size_t length) {
  if (length == 0)
    return;
  // An empty source gives packed zero with the sign C.
  if (sourceLength == 0) {
    MarshalInitial(kPacked, destination, length);
    return;
  }
  // The source fits, so leading zero bytes right-align it. For example, 12 3C into 4 bytes gives
  // 00 00 12 3C.
  if (sourceLength <= length) {
    std::memset(destination, 0, length - sourceLength);
    std::memcpy(destination + (length - sourceLength), source, sourceLength);
    return;
  }
  // cut is the count of leading source bytes that the destination cannot hold. The value survives
  // only when they are all zero.
  size_t cut = sourceLength - length;
  bool fits = std::all_of(source, source + cut, [](char c) { return c == 0; });
  if (fits) {
    std::memcpy(destination, source + cut, length);
    return;
  }
  // Saturation keeps only the sign: D stays D, and any other nibble becomes C. For example, a
  // negative value too large for 3 bytes becomes 99 99 9D.
  unsigned char sign = static_cast<unsigned char>(source[sourceLength - 1]) & 0x0F;
  std::memset(destination, 0x99, length);
  destination[length - 1] = static_cast<char>(0x90 | (sign == 0x0D ? 0x0D : 0x0C));
}

// Right-aligned digits: "0" on the left. Leading digits that do not fit
// must be "0"; else the field takes its largest value, all 9s, as a packed
// number does, rather than a value cut short.
void moveNumText(const char *source, size_t sourceLength, char *destination, size_t length) {
  // An equal length has cut 0 and copies as is. For a destination of 3, "00123" becomes "123" and
  // "12345" becomes "999".
  if (sourceLength >= length) {
    size_t cut = sourceLength - length;
    if (std::all_of(source, source + cut, [](char c) { return c == '0'; }))
      std::memcpy(destination, source + cut, length);
    else
      std::memset(destination, '9', length);
    return;
  }
  std::memset(destination, '0', length - sourceLength);
  std::memcpy(destination + (length - sourceLength), source, sourceLength);
}

} // namespace

void MarshalInitial(uint32_t type, char *destination, size_t length) {
  switch (type) {
  case kChar:
    std::memset(destination, ' ', length);
    break;
  case kDate:
  case kTime:
  case kNumText:
    std::memset(destination, '0', length);
    break;
  case kPacked:
    // Packed zero ends in 0x0C, a zero digit with the sign C. A length of 0 writes nothing.
    std::memset(destination, 0, length);
    if (length > 0)
      destination[length - 1] = 0x0C;
    break;
  default:
    std::memset(destination, 0, length);
    break;
  }
}

void MarshalInitialLayout(const WireLayout &layout, char *destination, size_t length) {
  if (layout.type != kWireStructured) {
    MarshalInitial(layout.type, destination, length);
    return;
  }
  // Zeroing the whole value first leaves the gaps between fields, such as alignment padding, as
  // zero bytes. Each field is clipped to length, so a short buffer is never overrun.
  std::memset(destination, 0, length);
  for (const WireField &f : layout.fields) {
    if (f.offset >= length)
      continue;
    MarshalInitial(f.type, destination + f.offset, std::min<size_t>(f.length, length - f.offset));
  }
}

void MarshalScalar(uint32_t fromType, const char *source, size_t sourceLength, uint32_t toType,
                   char *destination, size_t destinationLength) {
  // Two integers move by value only when their type or length differs. Same type and length fall
  // through to the byte copy below, which gives the same bytes.
  if (isInteger(fromType) && isInteger(toType) &&
      (fromType != toType || sourceLength != destinationLength)) {
    writeInteger(toType, readInteger(fromType, source, sourceLength), destination,
                 destinationLength);
    return;
  }
  if (fromType == kPacked && toType == kPacked) {
    movePacked(source, sourceLength, destination, destinationLength);
    return;
  }
  // Trailing blanks of a character source are dropped first, so "12  " into N of 4 gives "0012"
  // rather than saturating to "9999".
  if (toType == kNumText && (fromType == kNumText || fromType == kChar)) {
    size_t n = sourceLength;
    while (fromType == kChar && n > 0 && source[n - 1] == ' ')
      --n;
    moveNumText(source, n, destination, destinationLength);
    return;
  }
  // Every other pair is copied byte for byte, cut to the destination. A shorter source is padded
  // after it.
  size_t n = std::min(sourceLength, destinationLength);
  std::memcpy(destination, source, n);
  if (n < destinationLength) {
    if (toType == kPacked) // a packed tail of zero digits keeps no sign: zeros
      std::memset(destination + n, 0, destinationLength - n);
    else
      MarshalInitial(toType, destination + n, destinationLength - n);
  }
}

void MarshalValue(const WireLayout &from, const char *source, size_t sourceLength,
                  const WireLayout &to, char *destination, size_t destinationLength) {
  bool fromFields = from.type == kWireStructured;
  bool toFields = to.type == kWireStructured;
  if (!fromFields && !toFields) {
    MarshalScalar(from.type, source, sourceLength, to.type, destination, destinationLength);
    return;
  }
  if (!toFields) { // structure into a scalar: the bytes as they lie
    MarshalScalar(kChar, source, sourceLength, to.type, destination, destinationLength);
    return;
  }
  MarshalInitialLayout(to, destination, destinationLength);
  if (!fromFields) { // scalar into a structure: the bytes as they lie
    std::memcpy(destination, source, std::min(sourceLength, destinationLength));
    return;
  }
  // Each destination field takes the first source field with the same name. When that field starts
  // beyond sourceLength, the search ends and the destination field keeps its initial value.
  for (const WireField &t : to.fields) {
    if (t.offset >= destinationLength)
      continue;
    size_t tLength = std::min<size_t>(t.length, destinationLength - t.offset);
    for (const WireField &f : from.fields) {
      if (!MarshalSameName(f.name, t.name))
        continue;
      if (f.offset >= sourceLength)
        break;
      size_t fLength = std::min<size_t>(f.length, sourceLength - f.offset);
      MarshalScalar(f.type, source + f.offset, fLength, t.type, destination + t.offset, tLength);
      break;
    }
  }
}

bool MarshalSameName(std::string_view a, std::string_view b) {
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  // Only a..z are folded, and names of different length never match; "Carrid" matches "CARRID".
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return upper(x) == upper(y); });
}

WireLayout MarshalClip(const WireLayout &layout, uint32_t length) {
  WireLayout clipped = layout;
  clipped.length = length;
  // A scalar layout only takes the new length.
  if (layout.type != kWireStructured)
    return clipped;
  clipped.fields.clear();
  for (const WireField &f : layout.fields) {
    if (f.offset >= length)
      continue;
    WireField g = f;
    g.length = std::min(f.length, length - f.offset);
    clipped.fields.push_back(g);
  }
  return clipped;
}

uint32_t MarshalAlignment(uint32_t type) {
  switch (type) {
  case kFloat:
    return 8;
  case kInt:
    return 4;
  case kInt2:
    return 2;
  default:
    return 1;
  }
}

bool MarshalLayOut(WireLayout *layout) {
  uint64_t end = 0;
  uint64_t largest = 1;
  for (WireField &f : layout->fields) {
    uint64_t align = MarshalAlignment(f.type);
    largest = std::max(largest, align);
    end = (end + align - 1) / align * align;
    f.offset = static_cast<uint32_t>(end);
    end += f.length;
    // On failure, the offsets written so far remain, but type and length are left unchanged.
    if (end > UINT32_MAX)
      return false;
  }
  end = (end + largest - 1) / largest * largest;
  if (end > UINT32_MAX)
    return false;
  layout->type = kWireStructured;
  layout->length = static_cast<uint32_t>(end);
  return true;
}
