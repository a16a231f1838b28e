// ConnectionProfile: a named set of connection parameters in a file of the
// saprfc.ini form, which the connection string takes by DEST=NAME.
//
// The file is text, one KEY=value a line; an entry begins with its line
// DEST=NAME and runs to the next DEST line. Lines that are empty or begin
// with '*' or '#' are comments. Keys in any letter case: TYPE (only A, an
// application server reached by ASHOST and SYSNR) and every key of the
// connection string but PASSWD: CLIENT, USER, LANG, ASHOST, SYSNR, SIMDB,
// TIMEOUT, TRACE. A password stays out of files: an entry that holds PASSWD
// or PASSWDX is refused (PASSWDX, from vortel-passwdx, goes into the
// connection string). The file is the one the environment variable RFC_INI
// names or, without it, saprfc.ini in the current folder.
//
// Messages name the file, the entry, the line and the key, never a value.
//
// Owns: nothing; the caller owns the pairs it receives.
#ifndef VORTEL_RFC_CONNECTION_PROFILE_H
#define VORTEL_RFC_CONNECTION_PROFILE_H

#include <string>
#include <utility>
#include <vector>

// One KEY=value of an entry (TYPE left out): the key upper-cased.
using ConnectionProfilePair = std::pair<std::string, std::string>;

// The longest line the file may hold, its line feed not counted.
constexpr size_t kConnectionProfileLineMost = 4096;

// The most bytes the file may hold.
constexpr size_t kConnectionProfileFileMost = 65536;

// The pairs of entry dest, in the file's order. false with *message set:
// the file cannot be read, holds no entry dest or two of them (names
// compared in any letter case), or the entry holds a key that is unknown,
// repeated, a password, a TYPE other than A, or a value the connection
// string would refuse; or a line of the file is not KEY=value, comes
// before the first DEST line or is too long, or the file is too long: each
// refused at its first byte beyond the limit, so a file such as /dev/zero
// is never held.
bool ConnectionProfileRead(const std::string &dest, std::vector<ConnectionProfilePair> *pairs,
                           std::string *message);

#endif
