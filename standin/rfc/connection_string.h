// ConnectionString: the logon parameters of RfcOpenEx.
//
// Blank-separated words ID=value. IDs in any letter case; values exactly as
// written; a value that starts with a double quote runs to the next double
// quote and may hold blanks. An empty value counts as not given. Keys:
// CLIENT (three digits), USER, PASSWD, LANG (E, D, EN or DE, any case),
// ASHOST, SYSNR (two digits), SIMDB (file of the embedded system), TRACE
// (0 or 1), TIMEOUT (seconds that the TCP transport waits for an answer,
// 1 to 86400; 300 when not given). An unknown key, a repeated key, a word without '=' or a bad
// value is refused with a message that names the key (or the word's
// position), never a value. DEST=NAME takes the keys of the entry NAME of
// a saprfc.ini file (rfc/connection_profile.h) that the string does not
// give itself: the string's keys win. The scan expands it, so every user
// of the scan (the classic connection, the NW RFC adapter) takes it.
//
// Owns: nothing; the caller owns the settings record.
#ifndef VORTEL_RFC_CONNECTION_STRING_H
#define VORTEL_RFC_CONNECTION_STRING_H

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

constexpr uint32_t kConnectionDefaultTimeout = 300;
constexpr uint32_t kConnectionMaxTimeout = 86400;

struct ConnectionSettings {
  std::string client;   // empty: the system's default client
  std::string user;
  std::string password;
  std::string language; // "E", "D" or empty
  std::string ashost;   // empty: the embedded system
  std::string sysnr;
  std::string simdb;    // empty: the process's in-memory system
  bool trace = false;
  uint32_t readTimeoutSeconds = kConnectionDefaultTimeout;
};

// Takes one ID=value word: false with *message set refuses it and ends the
// scan. value may be moved from; what is left is wiped.
using ConnectionWordHandler =
    std::function<bool(std::string_view id, std::string &value, std::string *message)>;

// Splits text into its ID=value words, in order, each to word (the DEST
// word replaced by its profile's keys, after the string's own); false with
// *message set for a word that is not ID=value (naming its position or key),
// a DEST that ConnectionProfileRead refuses, or a word that word refuses. Libraries that pass the keys on as they stand (the
// NW RFC adapter) use it alone.
bool ConnectionStringScan(const char *text, const ConnectionWordHandler &word,
                          std::string *message);

// The number of keys ConnectionStringParse knows.
constexpr size_t kConnectionKeyCount = 9;

// Settings from ID=value pairs, checked one by one as ConnectionStringParse
// checks its words: unknown and repeated keys and bad values are refused.
class ConnectionSettingsBuilder {
public:
  // Takes one pair; false with *message set when it is refused.
  bool Add(std::string_view id, std::string &value, std::string *message);
  ConnectionSettings settings;

private:
  bool seen_[kConnectionKeyCount] = {};
};

// Fills settings from text; false with *message set when it is refused.
bool ConnectionStringParse(const char *text, ConnectionSettings *settings, std::string *message);

#endif
