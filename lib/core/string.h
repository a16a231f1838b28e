// String: text helpers shared by every module, and the password unscrambler.
//
// Texts are zero-terminated single-byte strings. Every text returned as new
// belongs to the caller, who releases it with AllocatorFree.
#ifndef VORTEL_CORE_STRING_H
#define VORTEL_CORE_STRING_H

#include <array>
#include <cstddef>
#include <cstdint>

// Most password characters a scrambled value may carry.
constexpr size_t kScrambleMaxPassword = 32;

// The scramble table: 256 fixed 32-bit entries. Entry i holds
// (i * 167 + 89) mod 256, a permutation of 0..255 (167 is odd, so
// multiplication by it is invertible modulo 256). Whatever writes PASSWDX
// values (tools/vortel-passwdx) must use this same table.
constexpr std::array<uint32_t, 256> StringMakeScrambleTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i)
    table[i] = (i * 167u + 89u) & 0xFFu;
  return table;
}
inline constexpr std::array<uint32_t, 256> kScrambleTable = StringMakeScrambleTable();

// Writes into password (room for kScrambleMaxPassword characters and a
// terminator) the text a scrambled value stands for: the first hexadecimal
// pair is a key k, every further pair v selects the character
// (table[v - 1] - k) mod 256. Stops at the first pair that cannot be read
// (odd end, non-hexadecimal digit, value 00) and after 32 characters, so it
// never writes past the buffer; StringScrambleCheck tells such values apart.
void StringUnscramble(char *password, const char *value);

// 1 when value (the first length bytes) is a scrambled password that
// StringUnscramble reads whole: an even number of hexadecimal digits, at
// least the key pair, at most 32 pairs after it, no pair 00 and no pair that
// stands for the NUL character. 0 otherwise.
int StringScrambleCheck(const char *value, size_t length);

// 1 when text can stand as a plain (unquoted) value of a connection
// string: no blank or tab, which would end the value there and make the
// rest an entry of its own, and no double quote at its start, which would
// open a quoted value. 0 otherwise.
int StringIsPlainValue(const char *text);

// Overwrites size bytes of a buffer that held a secret with zero bytes, in
// a way the compiler does not drop as a dead store.
void StringWipe(char *buffer, size_t size);

// A new copy of the first n bytes of a fixed-width field without its
// trailing white space; null after recording kErrorStringAlloc.
char *StringCopyTrimmed(const char *field, size_t n);

// 1 for null or empty text, else 0.
int StringIsEmpty(const char *text);

// A new copy with a..z raised to A..Z; null when memory is exhausted.
char *StringUpperCopy(const char *text);

// The value of one hexadecimal digit (either case), or -1.
int StringHexDigit(char c);

// 0 when both texts are equal without regard to case (ASCII letters only).
int StringCompareNoCase(const char *first, const char *second);

// StringCompareNoCase over at most size characters of each text, which
// need not be terminated beyond them (a part of a longer text).
int StringCompareNoCaseAtMost(const char *first, const char *second, size_t size);

#endif
