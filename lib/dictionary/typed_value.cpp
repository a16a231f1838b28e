#include "dictionary/typed_value.h"

#include "core/rfc_binding.h"

#include <cstring>

namespace {

bool allDigits(std::string_view text) {
  for (char c : text)
    if (c < '0' || c > '9')
      return false;
  return true;
}

// Whether text is a number as JSON writes one: [-] digits (no leading zero
// before others) [. digits] [E|e [+|-] digits]. Every reader of CSV takes
// that form too.
bool jsonNumber(std::string_view text) {
  size_t i = 0;
  auto digits = [&] {
    size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
      ++i;
    return i - from;
  };
  if (i < text.size() && text[i] == '-')
    ++i;
  size_t whole = i;
  if (digits() == 0 || (text[whole] == '0' && i - whole > 1))
    return false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (digits() == 0)
      return false;
  }
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
      ++i;
    if (digits() == 0)
      return false;
  }
  return i == text.size();
}

std::string_view trimmed(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos)
    return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

TypedValue null() { return {kTypedValueNull, {}, false}; }

// R/3 writes a negative number with its minus behind the digits.
TypedValue number(std::string_view text, std::string &scratch) {
  if (text.empty())
    return null();
  if (text.front() == '*')
    return {kTypedValueNull, {}, true};
  if (text.back() == '-' && text.size() > 1) {
    scratch.assign("-");
    scratch.append(text.substr(0, text.size() - 1));
    text = scratch;
  }
  if (!jsonNumber(text))
    return {kTypedValueNull, {}, true};
  return {kTypedValueNumber, text, false};
}

// YYYYMMDD as YYYY-MM-DD or HHMMSS as HH:MM:SS: digits in groups, sep
// between them; the initial value (only zeros, or nothing) is null. A text
// of other digits or length stays as it is.
TypedValue dateOrTime(std::string_view text, size_t length, const size_t *cuts, char sep, std::string &scratch) {
  if (text.empty() || text.find_first_not_of('0') == std::string_view::npos)
    return null();
  if (text.size() != length || !allDigits(text))
    return {kTypedValueText, text, false};
  scratch.clear();
  size_t from = 0;
  for (size_t i = 0; cuts[i] != 0; ++i) {
    scratch.append(text.substr(from, cuts[i] - from));
    scratch += sep;
    from = cuts[i];
  }
  scratch.append(text.substr(from));
  return {kTypedValueText, scratch, false};
}

} // namespace

bool TypedValueIsNumber(char type) { return type != '\0' && std::strchr("PIsb8Fae", type) != nullptr; }

TypedValue TypedValueOf(char type, std::string_view text, std::string &scratch) {
  static constexpr size_t kDateCuts[] = {4, 6, 0};
  static constexpr size_t kTimeCuts[] = {2, 4, 0};
  if (TypedValueIsNumber(type))
    return number(text, scratch);
  if (type == 'D')
    return dateOrTime(text, 8, kDateCuts, '-', scratch);
  if (type == 'T')
    return dateOrTime(text, 6, kTimeCuts, ':', scratch);
  return {kTypedValueText, text, false};
}

char TypedValueLetter(uint32_t rfcType) {
  // Indexed by the code: character, date, packed, time, raw bytes, table,
  // numeric text, float, integers of 4, 2 and 1 bytes.
  static constexpr char kLetters[] = "CDPTXhNFIsb";
  return rfcType <= kRfcTypeLastScalar && rfcType != kRfcTypeTable ? kLetters[rfcType] : 'C';
}

TypedValue TypedValueOfField(uint32_t rfcType, uint32_t decimals, std::string_view text, std::string &scratch) {
  char letter = TypedValueLetter(rfcType);
  if (!TypedValueIsNumber(letter))
    return TypedValueOf(letter, letter == 'C' ? text : trimmed(text), scratch);
  text = trimmed(text);
  size_t point = text.find('.');
  if (letter == 'P' && point != std::string_view::npos && text.size() - point - 1 > decimals)
    text = text.substr(0, decimals ? point + 1 + decimals : point);
  return TypedValueOf(letter, text, scratch);
}
