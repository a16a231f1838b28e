// ConnectionString: the logon parameters of RfcOpenEx.
//
// Blank-separated words ID=value. IDs in any letter case; values exactly as
// written; a value that starts with a double quote runs to the next double
// quote and may hold blanks. An empty value counts as not given. Keys:
// CLIENT (three digits), USER, PASSWD, LANG (E, D, EN or DE, any case),
// ASHOST, SYSNR (two digits), SIMDB (file of the embedded system), TRACE
// (0 or 1). An unknown key, a repeated key, a word without '=' or a bad
// value is refused with a message that names the key (or the word's
// position), never a value.
//
// Owns: nothing; the caller owns the settings record.
#ifndef VORTEL_RFC_CONNECTION_STRING_H
#define VORTEL_RFC_CONNECTION_STRING_H

#include <string>

struct ConnectionSettings {
  std::string client;   // empty: the system's default client
  std::string user;
  std::string password;
  std::string language; // "E", "D" or empty
  std::string ashost;   // empty: the embedded system
  std::string sysnr;
  std::string simdb;    // empty: the process's in-memory system
  bool trace = false;
};

// Fills settings from text; false with *message set when it is refused.
bool ConnectionStringParse(const char *text, ConnectionSettings *settings, std::string *message);

#endif
