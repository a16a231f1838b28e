/*
 * Finds a connection's logon language by taking DEST from the connection string, opening the file
 * named by RFC_INI (else saprfc.ini), and scanning its lines for the entry whose DEST matches,
 * returning that entry's LANG. Names compare without ASCII case, and lines starting with '*' or
 * '#' or lacking '=' are skipped. Every failure leaves an empty language.
 */
#include "driver/profile_language.h"

#include "driver/field_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

namespace {

std::string_view trimmed(std::string_view text) {
  size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos)
    return {};
  // A non-blank character exists once first is found. For example, "  ab \r" gives first 2 and
  // last 3, so the length is 2.
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Names in any letter case (ASCII), as the RFC library compares them.
bool sameName(std::string_view a, std::string_view b) {
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i]))
      return false;
  return true;
}

// Reads the lines of stream, within the limits, until the entry dest has
// given its LANG; the value, or an empty text.
std::string entryLanguage(std::FILE *stream, std::string_view dest) {
  std::string line;
  size_t total = 0;
  bool inEntry = false;
  for (;;) {
    line.clear();
    int c;
    while ((c = std::getc(stream)) != EOF && c != '\n') {
      // Checked before appending, so a line beyond kProfileLineMost or a file beyond
      // kProfileFileMost bytes ends the search empty. The newline counts toward the file total as
      // well.
      if (++total > kProfileFileMost || line.size() == kProfileLineMost)
        return {};
      line += static_cast<char>(c);
    }
    if (c == '\n' && ++total > kProfileFileMost)
      return {};
    std::string_view text = trimmed(line);
    size_t equals = text.find('=');
    if (!text.empty() && text[0] != '*' && text[0] != '#' && equals != std::string_view::npos) {
      std::string_view key = trimmed(text.substr(0, equals));
      std::string_view value = trimmed(text.substr(equals + 1));
      // Each DEST line opens a new entry, so a LANG counts only between the matching DEST and the
      // next one.
      if (sameName(key, "DEST"))
        inEntry = sameName(value, dest);
      else if (inEntry && sameName(key, "LANG"))
        return std::string(value);
    }
    // A last line without a newline is still examined before the search stops.
    if (c == EOF)
      return {};
  }
}

} // namespace

void ProfileLanguageFind(const char *connectionString, char *language, size_t size) {
  language[0] = '\0';
  std::string_view dest = FieldTextConnectionValue(connectionString, "DEST");
  if (dest.empty() || size == 0)
    return;
  const char *named = std::getenv("RFC_INI");
  std::FILE *stream = std::fopen(named && named[0] != '\0' ? named : "saprfc.ini", "rb");
  if (!stream)
    return;
  std::string value;
  try {
    value = entryLanguage(stream, dest);
  } catch (const std::bad_alloc &) {
    value.clear(); // no memory: no field texts, as for any other failure
  }
  std::fclose(stream);
  // Cut to size-1 bytes so the terminator fits. For example, "DE" with size 2 gives "D".
  size_t length = value.size() < size - 1 ? value.size() : size - 1;
  std::memcpy(language, value.data(), length);
  language[length] = '\0';
}
