// ConnectionString: a table-driven scan of ID=value words.
#include "rfc/connection_string.h"

#include "rfc/connection_profile.h"
#include "wire/wire.h"

#include <deque>
#include <utility>
#include <vector>

#include <cctype>
#include <string_view>

namespace {

enum class Check { kAny, kClient, kLanguage, kSysnr, kTrace, kSeconds };

// field is null for the keys whose value acceptValue stores itself in a non-string member
// (TIMEOUT, TRACE).
struct Key {
  const char *id;
  std::string ConnectionSettings::*field;
  Check check;
};

// A key's index in this table is also the index of its flag in ConnectionSettingsBuilder::seen_.
const Key kKeys[] = {
    {"CLIENT", &ConnectionSettings::client, Check::kClient},
    {"USER", &ConnectionSettings::user, Check::kAny},
    {"PASSWD", &ConnectionSettings::password, Check::kAny},
    {"LANG", &ConnectionSettings::language, Check::kLanguage},
    {"ASHOST", &ConnectionSettings::ashost, Check::kAny},
    {"SYSNR", &ConnectionSettings::sysnr, Check::kSysnr},
    {"SIMDB", &ConnectionSettings::simdb, Check::kAny},
    {"TIMEOUT", nullptr, Check::kSeconds},
    {"TRACE", nullptr, Check::kTrace},
};
static_assert(sizeof kKeys / sizeof kKeys[0] == kConnectionKeyCount, "one seen flag per key");

// Names the profile whose keys join the connection string's; no key of the
// settings, so the scan takes it out before the words are handed on.
constexpr const char *kDestKey = "DEST";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// b must already be upper case. Each character of a is upper-cased and compared, and both must end
// together: "Client" matches "CLIENT", "CLIEN" does not.
bool equalNoCase(std::string_view a, const char *b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != b[i])
      return false;
  return i == a.size() && b[i] == '\0';
}

bool allDigits(const std::string &value, size_t count) {
  if (value.size() != count)
    return false;
  for (char c : value)
    if (c < '0' || c > '9')
      return false;
  return true;
}

// A key as it may appear in a message: at most 32 printable characters.
std::string shownId(std::string_view id) {
  std::string shown;
  for (char c : id.substr(0, 32))
    shown.push_back(std::isprint(static_cast<unsigned char>(c)) ? c : '?');
  return shown;
}

// Checks and normalises one value; false with *message set.
bool acceptValue(const Key &key, std::string *value, ConnectionSettings *settings,
                 std::string *message) {
  switch (key.check) {
  case Check::kAny:
    return true;
  case Check::kClient:
    if (allDigits(*value, 3))
      return true;
    *message = "CLIENT must be three digits";
    return false;
  case Check::kSysnr:
    if (allDigits(*value, 2))
      return true;
    *message = "SYSNR must be two digits";
    return false;
  case Check::kTrace:
    if (*value == "0" || *value == "1") {
      settings->trace = *value == "1";
      return true;
    }
    *message = "TRACE must be 0 or 1";
    return false;
  case Check::kSeconds:
    // Allowing at most five digits keeps std::stoul well within range before the 1 to
    // kConnectionMaxTimeout test: "0300" gives 300, "0" and "99999" are refused.
    if (!value->empty() && value->size() <= 5 &&
        value->find_first_not_of("0123456789") == std::string::npos && std::stoul(*value) >= 1 &&
        std::stoul(*value) <= kConnectionMaxTimeout) {
      settings->readTimeoutSeconds = static_cast<uint32_t>(std::stoul(*value));
      return true;
    }
    *message = "TIMEOUT must be a number of seconds from 1 to " +
               std::to_string(kConnectionMaxTimeout);
    return false;
  case Check::kLanguage: {
    // Values are compared in upper case and stored as one letter: "en" is stored as "E", "De" as
    // "D".
    std::string upper;
    for (char c : *value)
      upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    if (upper == "E" || upper == "EN") {
      *value = "E";
      return true;
    }
    if (upper == "D" || upper == "DE") {
      *value = "D";
      return true;
    }
    *message = "LANG must be E, D, EN or DE";
    return false;
  }
  }
  // Reached only for a Check value that no case handles.
  return false;
}

} // namespace

namespace {

// The words of a connection string, their values wiped when they go.
struct Words {
  // Pairs of ID and value, in the order the string gives them. has is used by expandDest to find
  // which keys the string already gives.
  std::deque<std::pair<std::string, std::string>> list;
  ~Words() {
    for (auto &word : list)
      WireWipe(&word.second);
  }
  // Whether a word has the key upperId (upper case), in any letter case.
  bool has(const std::string &upperId) const {
    for (const auto &word : list)
      if (equalNoCase(word.first, upperId.c_str()))
        return true;
    return false;
  }
};

// Splits text into its ID=value words; false with *message set.
bool split(const char *text, Words *words, std::string *message) {
  std::string_view rest(text);
  // count is the word's 1-based position, used in messages for words that have no key to name.
  int count = 0;
  size_t at = 0;
  while (true) {
    while (at < rest.size() && isBlank(rest[at]))
      ++at;
    if (at == rest.size())
      return true;
    ++count;
    size_t start = at;
    // The ID ends at a blank or '=', so "A B=1" fails on word 1, "A", which has no '='.
    while (at < rest.size() && !isBlank(rest[at]) && rest[at] != '=')
      ++at;
    if (at == rest.size() || rest[at] != '=') {
      *message = "Entry " + std::to_string(count) + " of the connection parameters has no '='";
      return false;
    }
    std::string_view id = rest.substr(start, at - start);
    ++at; // the '='
    if (id.empty()) {
      *message = "Entry " + std::to_string(count) + " of the connection parameters has no key";
      return false;
    }
    words->list.emplace_back(std::string(id), std::string());
    std::string &value = words->list.back().second;
    // Within quotes there is no escape: the value runs to the next '"'. USER="a b" gives "a b",
    // and USER="" gives an empty value.
    if (at < rest.size() && rest[at] == '"') {
      size_t close = rest.find('"', at + 1);
      if (close == std::string_view::npos) {
        *message = "The value of " + shownId(id) + " has no closing '\"'";
        return false;
      }
      value.assign(rest.substr(at + 1, close - at - 1));
      at = close + 1;
      if (at < rest.size() && !isBlank(rest[at])) {
        *message = "The value of " + shownId(id) + " goes on after its closing '\"'";
        return false;
      }
    } else {
      size_t end = at;
      // An unquoted value runs to the next blank and keeps any later '=' or '"': "PASSWD=a=b"
      // gives "a=b".
      while (end < rest.size() && !isBlank(rest[end]))
        ++end;
      value.assign(rest.substr(at, end - at));
      at = end;
    }
  }
}

// Takes the DEST word out of words and adds the keys of its profile that
// the words do not give themselves; false with *message set.
bool expandDest(Words *words, std::string *message) {
  std::string dest;
  bool seen = false;
  // Erasing while iterating removes the DEST word, so it never reaches the handler. A repeated
  // DEST is refused even when its value is empty.
  for (auto it = words->list.begin(); it != words->list.end();) {
    if (!equalNoCase(it->first, kDestKey)) {
      ++it;
      continue;
    }
    if (seen) {
      *message = std::string("Key ") + kDestKey + " is given more than once";
      return false;
    }
    seen = true;
    dest = it->second;
    it = words->list.erase(it);
  }
  // Both no DEST and "DEST=" with an empty value leave the words as the string gave them.
  if (dest.empty())
    return true;
  std::vector<ConnectionProfilePair> profile;
  if (!ConnectionProfileRead(dest, &profile, message))
    return false;
  for (ConnectionProfilePair &pair : profile)
    if (!words->has(pair.first))
      words->list.emplace_back(pair.first, std::move(pair.second));
  // Values left in the profile, whether skipped or moved from, are wiped before it goes.
  for (ConnectionProfilePair &pair : profile)
    WireWipe(&pair.second);
  return true;
}

} // namespace

bool ConnectionStringScan(const char *text, const ConnectionWordHandler &word,
                          std::string *message) {
  if (text == nullptr) {
    *message = "No connection parameters";
    return false;
  }
  Words words;
  if (!split(text, &words, message) || !expandDest(&words, message))
    return false;
  // Stops at the first word the handler refuses. The Words destructor still wipes every value.
  for (auto &[id, value] : words.list)
    if (!word(id, value, message))
      return false;
  return true;
}

bool ConnectionSettingsBuilder::Add(std::string_view id, std::string &value, std::string *message) {
  size_t k = 0;
  // Linear search over kKeys, in any letter case.
  while (k < kConnectionKeyCount && !equalNoCase(id, kKeys[k].id))
    ++k;
  if (k == kConnectionKeyCount) {
    *message = "Unknown key " + shownId(id) + " in the connection parameters";
    return false;
  }
  if (seen_[k]) {
    *message = std::string("Key ") + kKeys[k].id + " is given more than once";
    return false;
  }
  // The flag is set even for an empty value, so "USER= USER=x" is refused as a repeat.
  seen_[k] = true;
  // An empty value counts as not given: the default stays and no check runs, so "CLIENT=" is
  // accepted.
  if (value.empty())
    return true;
  if (!acceptValue(kKeys[k], &value, &settings, message))
    return false;
  // TIMEOUT and TRACE have no field. acceptValue has already stored their values.
  if (kKeys[k].field != nullptr)
    settings.*kKeys[k].field = std::move(value);
  return true;
}

bool ConnectionStringParse(const char *text, ConnectionSettings *settings, std::string *message) {
  ConnectionSettingsBuilder builder;
  // The guard wipes the builder's password when the function returns, on success as well as on
  // failure.
  WireWipeGuard wipeSettings(builder.settings.password);
  *settings = ConnectionSettings();
  if (!ConnectionStringScan(
          text,
          [&](std::string_view id, std::string &value, std::string *why) {
            return builder.Add(id, value, why);
          },
          message))
    return false;
  *settings = builder.settings;
  return true;
}
