/*
 * Hexadecimal reading feeds both the password unscrambler and its validity check, which share the
 * key-pair rule. The trimming and case helpers work byte by byte on ASCII, without regard to
 * locale, and new texts come from the project allocator.
 */
#include "core/string.h"

#include "core/allocator.h"
#include "core/error.h"

#include <cctype>
#include <cstdint>
#include <cstring>

int StringHexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

namespace {

// The byte value of two hexadecimal digits, or -1.
int hexPair(const char *pair) {
  int high = StringHexDigit(pair[0]);
  // The low digit is read only after a valid high digit, so a terminator in the first place stops
  // the read before the byte after it.
  int low = high < 0 ? -1 : StringHexDigit(pair[1]);
  // "4F" gives 4 x 16 + 15 = 79.
  return low < 0 ? -1 : high * 16 + low;
}

char unscrambled(int pair, int key) {
  // Both callers reject pairs of 0 or below, so pair is 1..255 here and the index stays within
  // 0..254.
  return static_cast<char>((kScrambleTable[static_cast<size_t>(pair - 1)] - static_cast<uint32_t>(key)) & 0xFFu);
}

unsigned char upper(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c; }

} // namespace

void StringUnscramble(char *password, const char *value) {
  password[0] = '\0';
  int key = hexPair(value);
  if (key < 0)
    return;
  size_t count = 0;
  // An odd count of digits leaves a last digit paired with the terminator; hexPair then fails and
  // the loop stops.
  for (const char *pair = value + 2; *pair && count < kScrambleMaxPassword; pair += 2) {
    int v = hexPair(pair);
    if (v <= 0)
      return;
    password[count++] = unscrambled(v, key);
    // Terminating after each character keeps the text readable wherever the loop stops.
    password[count] = '\0';
  }
}

int StringScrambleCheck(const char *value, size_t length) {
  // Length 6 is a key pair plus two character pairs; length 68 would carry 33 character pairs and
  // is refused.
  if (length < 2 || length % 2 != 0 || (length - 2) / 2 > kScrambleMaxPassword)
    return 0;
  int key = hexPair(value);
  if (key < 0)
    return 0;
  for (size_t i = 2; i < length; i += 2) {
    int v = hexPair(value + i);
    if (v <= 0 || unscrambled(v, key) == '\0')
      return 0;
  }
  return 1;
}

int StringIsPlainValue(const char *text) {
  return text[0] != '"' && std::strpbrk(text, " \t") == nullptr ? 1 : 0;
}

void StringWipe(char *buffer, size_t size) {
  volatile char *p = buffer;
  while (size--)
    *p++ = '\0';
}

char *StringCopyTrimmed(const char *field, size_t n) {
  size_t kept = n;
  while (kept > 0 && std::isspace(static_cast<unsigned char>(field[kept - 1])))
    --kept;
  auto *copy = static_cast<char *>(AllocatorAlloc(kept + 1));
  if (!copy) {
    ErrorSet(kErrorStringAlloc);
    return nullptr;
  }
  std::memcpy(copy, field, kept);
  return copy;
}

int StringIsEmpty(const char *text) { return (!text || text[0] == '\0') ? 1 : 0; }

char *StringUpperCopy(const char *text) {
  char *copy = AllocatorDuplicate(text);
  if (copy)
    for (char *c = copy; *c; ++c)
      *c = static_cast<char>(upper(static_cast<unsigned char>(*c)));
  return copy;
}

int StringCompareNoCase(const char *first, const char *second) {
  return StringCompareNoCaseAtMost(first, second, SIZE_MAX);
}

int StringCompareNoCaseAtMost(const char *first, const char *second, size_t size) {
  const auto *a = reinterpret_cast<const unsigned char *>(first);
  const auto *b = reinterpret_cast<const unsigned char *>(second);
  for (size_t i = 0; i < size; ++i, ++a, ++b) {
    unsigned char ua = upper(*a), ub = upper(*b);
    if (ua != ub)
      return static_cast<int>(ub) - static_cast<int>(ua);
    if (*a == '\0')
      return 0;
  }
  return 0;
}
