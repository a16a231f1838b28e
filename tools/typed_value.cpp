#include "tools/typed_value.h"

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

TypedValue null() { return {kRowValueNull, {}, false}; }

// R/3 writes a negative number with its minus behind the digits.
TypedValue number(std::string_view text, std::string &scratch) {
  if (text.empty())
    return null();
  if (text.front() == '*')
    return {kRowValueNull, {}, true};
  if (text.back() == '-' && text.size() > 1) {
    scratch.assign("-");
    scratch.append(text.substr(0, text.size() - 1));
    text = scratch;
  }
  if (!jsonNumber(text))
    return {kRowValueNull, {}, true};
  return {kRowValueNumber, text, false};
}

// YYYYMMDD as YYYY-MM-DD or HHMMSS as HH:MM:SS: digits in groups, sep
// between them; the initial value (only zeros, or nothing) is null. A text
// of other digits or length stays as it is.
TypedValue dateOrTime(std::string_view text, size_t length, const size_t *cuts, char sep, std::string &scratch) {
  if (text.empty() || text.find_first_not_of('0') == std::string_view::npos)
    return null();
  if (text.size() != length || !allDigits(text))
    return {kRowValueText, text, false};
  scratch.clear();
  size_t from = 0;
  for (size_t i = 0; cuts[i] != 0; ++i) {
    scratch.append(text.substr(from, cuts[i] - from));
    scratch += sep;
    from = cuts[i];
  }
  scratch.append(text.substr(from));
  return {kRowValueText, scratch, false};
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
  return {kRowValueText, text, false};
}
