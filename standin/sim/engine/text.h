// SimText: the text helpers of the simulated system, for its engine and
// every area: blanks cut off, letters raised, digits checked, bytes written
// as hexadecimal, numbers written with leading zeros.
//
// Texts are single bytes (the system's code page, ISO-8859-1); only a..z
// count as letters to raise and only 0..9 as digits.
//
// Owns: nothing; a view that a function returns lies inside its argument.
#ifndef VORTEL_SIM_ENGINE_TEXT_H
#define VORTEL_SIM_ENGINE_TEXT_H

#include <cstdint>
#include <string>
#include <string_view>

// text without its leading and trailing blanks.
std::string_view SimTrim(std::string_view text);
// text without its leading blanks.
std::string_view SimTrimLeft(std::string_view text);
// text without the trailing characters that padding holds (blanks unless
// given).
std::string_view SimTrimRight(std::string_view text, std::string_view padding = " ");

// text with a..z raised to A..Z (R/3 names are upper case).
std::string SimUpper(std::string_view text);

// 1 when c is one of 0..9.
bool SimIsDigit(char c);
// 1 when every character of text is a digit (also for an empty text).
bool SimAllDigits(std::string_view text);

// The bytes as hexadecimal, two upper-case digits per byte.
std::string SimHex(std::string_view bytes);
// The value of one hexadecimal digit (either case); -1 for any other
// character.
int SimHexDigit(char c);

// The system's code page: source texts (dictionary texts, interface texts,
// messages) are written as UTF-8 literals and stored and sent in
// ISO-8859-1, one byte per character, as on R/3 3.1I and 4.6C. A character
// that ISO-8859-1 lacks, or a byte that is no part of a UTF-8 character,
// becomes '?'.
std::string SimLatin1(std::string_view utf8);

// value in decimal digits, with leading zeros up to width.
std::string SimDigits(uint64_t value, int width);

// The current date "YYYYMMDD" and time "HHMMSS" (UTC), as SY-DATUM and
// SY-UZEIT; "00000000" and "000000" when the clock cannot be read.
void SimNow(std::string *date, std::string *time);

#endif
