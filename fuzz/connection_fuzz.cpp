// The connection string and its PASSWDX rewrite. The input is the text up
// to its first NUL byte. The rewrite keeps the text's length, changes
// nothing when it refuses, and changes only an entry of its own whose key is
// PASSWDX: every other entry reads the same afterwards. The logon's parser
// takes every text without harm.
#include "fuzz/fuzz_input.h"
#include "rfc/connection_string.h"
#include "session/session.h"

#include <cstring>

namespace {

bool isEntryBlank(char c) { return c == ' ' || c == '\t'; }

// text with [from, to) made blanks.
std::string blanked(std::string text, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i)
    text[i] = ' ';
  return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Session *session = SessionCreate(nullptr);
  std::string text(reinterpret_cast<const char *>(data), strnlen(reinterpret_cast<const char *>(data), size));
  ConnectionSettings settings;
  std::string message;
  ConnectionStringParse(text.c_str(), &settings, &message);

  std::string rewritten = text;
  int done = SessionRewritePasswdx(session, rewritten.data());
  FuzzCheck(rewritten.size() == text.size(), "the rewrite keeps the length");
  if (!done || rewritten == text) {
    FuzzCheck(rewritten == text, "a refused rewrite changes nothing");
    return 0;
  }
  size_t first = 0;
  while (rewritten[first] == text[first])
    ++first;
  size_t last = text.size() - 1;
  while (rewritten[last] == text[last])
    --last;
  // The change starts inside the key (its letter case, or its 'X' that
  // becomes '='): the key stands at most six characters before it.
  size_t key = first >= 6 ? first - 6 : 0;
  while (key < first && strncasecmp(text.c_str() + key, "PASSWDX", 7) != 0)
    ++key;
  FuzzCheck(strncasecmp(text.c_str() + key, "PASSWDX", 7) == 0, "the change lies in a PASSWDX key");
  FuzzCheck(key == 0 || isEntryBlank(text[key - 1]), "the key starts an entry");
  // Every other entry reads as it did: the rewritten text parses as the
  // original does without the entry, but for the password.
  ConnectionSettings without, after;
  std::string whyWithout, whyAfter;
  bool parsedWithout = ConnectionStringParse(blanked(text, key, last + 1).c_str(), &without, &whyWithout);
  bool parsedAfter = ConnectionStringParse(rewritten.c_str(), &after, &whyAfter);
  if (parsedWithout && parsedAfter)
    FuzzCheck(without.user == after.user && without.client == after.client &&
                  without.language == after.language && without.ashost == after.ashost &&
                  without.simdb == after.simdb,
              "the other entries keep their values");
  return 0;
}
