// Charset: texts between the user's character set and the system's code
// page, at the commands' edge.
//
// R/3 holds texts in its code page, which its logon reports as an SAP code
// page number (RFCSI's RFCCHARTYP, "1100" for ISO-8859-1). The user's side
// is the locale's character set on POSIX systems (LC_ALL, LC_CTYPE, LANG, as
// every Unix tool reads them) and the process's ANSI code page on Windows.
// The C or POSIX locale, and a user character set equal to the system's,
// pass bytes unchanged. Conversion is the platform's (iconv on POSIX, the
// Win32 code page functions on Windows): no table of our own.
//
// A character that the target cannot hold is an error, never replaced by a
// stand-in such as "?": a wrong value must not reach R/3 or a file.
//
// Owns: the Charset record and its converters (CharsetDestroy releases
// them). Every text a conversion returns is new and belongs to the caller
// (AllocatorFree); the caller keeps the texts it passes in.
#ifndef VORTEL_CORE_CHARSET_H
#define VORTEL_CORE_CHARSET_H

#include <cstddef>
#include <cstdio>

struct Charset;

enum class CharsetStatus {
  kDone,
  kNotHeld,   // a character the target character set cannot hold
  kInvalid,   // bytes that are no text in the source character set
  kNoMemory,  // memory ran out (kErrorAllocatorAlloc recorded)
};

// The converter between the user's character set and the system's code page
// named by its SAP number (at most the first four characters of sapCodePage
// are read, so a field inside a record serves; blanks and an empty text count
// as 1100, the code page of R/3 3.1I and 4.6C in
// Western Europe). An SAP code page this module does not know converts only
// ASCII: any other byte, either way, is kNotHeld. Null when memory runs out.
Charset *CharsetCreate(const char *sapCodePage);

// The same converter with UTF-8 on the user's side whatever the locale or
// the ANSI code page: for JSON, whose text is UTF-8 by definition.
Charset *CharsetCreateUtf8(const char *sapCodePage);

// Releases charset and its converters; null is ignored.
void CharsetDestroy(Charset *charset);

// Whether texts pass both ways unchanged (the C or POSIX locale, or the
// same character set on both sides); a null charset passes them too.
bool CharsetIsIdentity(const Charset *charset);

// Whether text (size bytes) comes out of either conversion as it goes in,
// so that a caller may use it as it is and spare the conversion's copy:
// always where nothing converts, and for a text of ASCII bytes alone (NUL
// excluded) where both sides hold ASCII alike, as every character set in
// use does.
bool CharsetPassesUnchanged(const Charset *charset, const char *text, size_t size);

// A locale that the environment names (the first of LC_ALL, LC_CTYPE and
// LANG that is set and not empty) but that is not installed leaves the C
// library in the C locale, where texts pass as bytes: the user is told so by
// one line on err, "<prefix>The locale %s that %s names is not installed:
// texts pass as bytes, unconverted.\n". 1 when the line was written, else 0
// (always 0 on Windows, whose ANSI code page is always there).
int CharsetReportMissingLocale(std::FILE *err, const char *prefix);

// The user's character set as messages name it ("UTF-8", "ISO-8859-1").
const char *CharsetUserName(const Charset *charset);

// Whether text (size bytes) is whole characters of the user's character
// set (the locale's; Windows: the ANSI code page), with their number in
// *characters; false at the first byte that begins no character or an
// unfinished one. In the C and POSIX locales every byte is a character.
bool CharsetUserCharacters(const char *text, size_t size, size_t *characters);

// The system's code page as messages name it ("ISO-8859-1").
const char *CharsetSystemName(const Charset *charset);

// text (size bytes, NUL bytes included) from the user's character set into
// the system's code page, as a new NUL-terminated text whose length goes to
// *converted when it is not null; null with *status saying why. A null
// charset copies the bytes.
char *CharsetToSystem(const Charset *charset, const char *text, size_t size, size_t *converted,
                      CharsetStatus *status);

// The same from the system's code page into the user's character set.
char *CharsetToUser(const Charset *charset, const char *text, size_t size, size_t *converted,
                    CharsetStatus *status);

// Writes text (in the system's code page) to stream in the user's character
// set. A text the user's character set cannot hold, or memory running out,
// writes it as R/3 wrote it: a message is better read in the wrong
// characters than lost.
void CharsetWriteMessage(std::FILE *stream, const Charset *charset, const char *text);

#endif
