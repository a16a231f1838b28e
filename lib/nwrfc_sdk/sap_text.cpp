// SapText: ISO-8859-1 against SAP_UC, packed numbers against decimal text.
#include "nwrfc_sdk/sap_text.h"

#include <cstring>

// Each byte goes through unsigned char first, so bytes 0x80 to 0xFF become U+0080 to U+00FF and
// are not sign-extended.
void SapTextFromLatin1(const char *bytes, size_t count, SAP_UC *units) {
  for (size_t i = 0; i < count; ++i)
    units[i] = static_cast<SAP_UC>(static_cast<unsigned char>(bytes[i]));
}

bool SapTextToLatin1(const SAP_UC *units, size_t count, char *bytes, size_t *bad) {
  for (size_t i = 0; i < count; ++i) {
    // Stops at the first unit that does not fit one byte, so bytes before index *bad are already
    // written and the rest are not.
    if (units[i] > 0xFF) {
      *bad = i;
      return false;
    }
    bytes[i] = static_cast<char>(static_cast<unsigned char>(units[i]));
  }
  return true;
}

std::u16string SapTextOf(const std::string &latin1) {
  // The string sizes the buffer to one unit per byte and supplies the terminator itself.
  std::u16string text(latin1.size(), u'\0');
  SapTextFromLatin1(latin1.data(), latin1.size(), text.data());
  return text;
}

bool SapTextFromPacked(const unsigned char *packed, size_t length, unsigned decimals,
                       std::string *text) {
  if (length == 0)
    return false;
  // B and D are negative; every other sign counts as positive, 0 too, as
  // zero-filled memory holds it where a caller left a field initial.
  unsigned sign = packed[length - 1] & 0x0F;
  std::string digits;
  // length bytes hold 2*length half bytes, and the last is the sign, so 2*length-1 digits are
  // read: 3 bytes give 5 digits.
  for (size_t i = 0; i < length * 2 - 1; ++i) {
    unsigned d = i % 2 == 0 ? packed[i / 2] >> 4 : packed[i / 2] & 0x0F;
    if (d > 9)
      return false;
    digits.push_back(static_cast<char>('0' + d));
  }
  // Pads so that one digit stands before the point: byte 0x5C with decimals 2 gives "5", then
  // "005", then "0.05".
  if (digits.size() <= decimals)
    digits.insert(0, decimals + 1 - digits.size(), '0');
  size_t point = digits.size() - decimals;
  size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos || first >= point)
    first = point - 1;
  std::string whole = digits.substr(first, point - first);
  // A negative zero prints without '-'.
  bool zero = digits.find_first_not_of('0') == std::string::npos;
  *text = (sign == 0x0D || sign == 0x0B) && !zero ? "-" : "";
  *text += whole;
  if (decimals > 0)
    *text += "." + digits.substr(point);
  return true;
}

bool SapTextToPacked(const std::string &text, unsigned decimals, unsigned char *packed,
                     size_t length) {
  // Only outer blanks are trimmed; a blank inside the number fails as a non-digit.
  size_t at = text.find_first_not_of(' ');
  size_t end = text.find_last_not_of(' ');
  if (at == std::string::npos || length == 0)
    return false;
  bool negative = text[at] == '-';
  if (text[at] == '-' || text[at] == '+')
    ++at;
  std::string whole, fraction;
  bool point = false;
  for (; at <= end; ++at) {
    char c = text[at];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9')
      return false;
    (point ? fraction : whole).push_back(c);
  }
  if (whole.empty() && fraction.empty())
    return false;
  // Trailing zeros past decimals are dropped: "1.50" with decimals 1 becomes "1.5".
  while (fraction.size() > decimals && fraction.back() == '0')
    fraction.pop_back();
  if (fraction.size() > decimals)
    return false;
  fraction.append(decimals - fraction.size(), '0');
  std::string digits = whole + fraction;
  size_t first = digits.find_first_not_of('0');
  digits = first == std::string::npos ? "0" : digits.substr(first);
  // The digits must fit the 2*length-1 half bytes before the sign.
  if (digits.size() > length * 2 - 1)
    return false;
  digits.insert(0, length * 2 - 1 - digits.size(), '0');
  // Zeroed first because the loop below ORs half bytes in.
  std::memset(packed, 0, length);
  for (size_t i = 0; i < digits.size(); ++i) {
    unsigned d = static_cast<unsigned>(digits[i] - '0');
    packed[i / 2] |= static_cast<unsigned char>(i % 2 == 0 ? d << 4 : d);
  }
  bool zero = digits.find_first_not_of('0') == std::string::npos;
  // Sign D for negative and C otherwise; zero always gets C.
  packed[length - 1] |= negative && !zero ? 0x0D : 0x0C;
  return true;
}
