// ProfileLanguage: the logon language of a connection profile entry, for
// the field texts of structure description files.
//
// A connection string may take its keys from an entry of a profile file in
// saprfc.ini form (DEST=NAME; the file RFC_INI names, or saprfc.ini in the
// current folder), which the RFC library reads at the logon. When the entry
// gives LANG, the logon was made in that language, and the field texts are
// wanted in it as for a LANG of the connection string. The RFC library
// tells its caller no logon language, so the entry's LANG is read here from
// the same file, by the same rules: an entry begins with its line DEST=NAME
// (names in any case) and runs to the next DEST line; lines are KEY=value
// (keys in any case, blanks around key and value dropped); empty lines and
// lines beginning with '*' or '#' are comments.
//
// The file is read no further than the library reads it: lines of at most
// kProfileLineMost characters, files of at most kProfileFileMost bytes.
// Anything else (no DEST word, no file, no entry, no LANG, a file beyond a
// limit) gives no language, without a message: the logon, which comes
// first, has already said what is wrong with a profile.
//
// Owns: nothing; the caller keeps the connection string and the buffer.
#ifndef VORTEL_DRIVER_PROFILE_LANGUAGE_H
#define VORTEL_DRIVER_PROFILE_LANGUAGE_H

#include <cstddef>

// The most characters of a line of a profile file, its line end not counted.
constexpr size_t kProfileLineMost = 4096;

// The most bytes of a profile file.
constexpr size_t kProfileFileMost = 65536;

// Writes the LANG value of the entry that the DEST word of connectionString
// names, cut to size - 1 characters and terminated, to language; empty when
// there is none.
void ProfileLanguageFind(const char *connectionString, char *language, size_t size);

#endif
