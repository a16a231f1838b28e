// SimText: trimming, raising, digits, hexadecimal.
#include "sim/engine/text.h"

#include <ctime>

#include <cstdio>

std::string_view SimTrim(std::string_view text) { return SimTrimRight(SimTrimLeft(text)); }

// find_first_not_of gives npos for an empty or all-blank text, and an empty view is returned then
// instead of calling substr with npos.
std::string_view SimTrimLeft(std::string_view text) {
  size_t start = text.find_first_not_of(' ');
  return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

std::string_view SimTrimRight(std::string_view text, std::string_view padding) {
  size_t end = text.size();
  // Walks back from the end while the last character is one of padding; an empty padding removes
  // nothing.
  while (end > 0 && padding.find(text[end - 1]) != std::string_view::npos)
    --end;
  return text.substr(0, end);
}

std::string SimUpper(std::string_view text) {
  std::string upper(text);
  for (char &c : upper)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 32);
  return upper;
}

bool SimIsDigit(char c) { return c >= '0' && c <= '9'; }

// An empty text yields true, as the loop never runs.
bool SimAllDigits(std::string_view text) {
  for (char c : text)
    if (!SimIsDigit(c))
      return false;
  return true;
}

std::string SimHex(std::string_view bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(2 * bytes.size());
  for (char byte : bytes) {
    // The cast keeps bytes from 0x80 on positive, so c >> 4 indexes 0..15 even where char is
    // signed; byte 0xAB gives "AB".
    unsigned char c = static_cast<unsigned char>(byte);
    hex.push_back(kHex[c >> 4]);
    hex.push_back(kHex[c & 0x0F]);
  }
  return hex;
}

int SimHexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

std::string SimLatin1(std::string_view utf8) {
  std::string latin1;
  latin1.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    auto byte = [&](size_t at) { return static_cast<unsigned char>(utf8[at]); };
    unsigned char lead = byte(i);
    if (lead < 0x80) {
      latin1.push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
    // The length of the character that lead starts, and its continuation bytes.
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    size_t n = 1;
    // n stops at the first byte that is no continuation or at the end, so a cut-short character
    // consumes only the bytes it has.
    while (n < length && i + n < utf8.size() && (byte(i + n) & 0xC0) == 0x80)
      ++n;
    // Only two-byte characters led by C2 or C3 lie in U+0080..U+00FF; C3 A9 gives ((3 << 6) |
    // 0x29) = 0xE9.
    bool latin = n == 2 && (lead == 0xC2 || lead == 0xC3);
    latin1.push_back(latin ? static_cast<char>(((lead & 0x03) << 6) | (byte(i + 1) & 0x3F)) : '?');
    i += n;
  }
  return latin1;
}

std::string SimDigits(uint64_t value, int width) {
  char text[32];
  // width pads with zeros but never cuts a longer value: SimDigits(7, 2) is "07", SimDigits(123,
  // 2) is "123".
  std::snprintf(text, sizeof text, "%0*llu", width, static_cast<unsigned long long>(value));
  return text;
}

void SimNow(std::string *date, std::string *time) {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  if (gmtime_r(&now, &utc) == nullptr) {
    *date = "00000000";
    *time = "000000";
    return;
  }
  *date = SimDigits(static_cast<uint64_t>(utc.tm_year + 1900), 4) +
          SimDigits(static_cast<uint64_t>(utc.tm_mon + 1), 2) + SimDigits(static_cast<uint64_t>(utc.tm_mday), 2);
  *time = SimDigits(static_cast<uint64_t>(utc.tm_hour), 2) + SimDigits(static_cast<uint64_t>(utc.tm_min), 2) +
          SimDigits(static_cast<uint64_t>(utc.tm_sec), 2);
}
