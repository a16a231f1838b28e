// Json: the JSON text form (RFC 8259) that scripts hand vortel and read
// back: a strict reader of one document into a tree, and the writing of a
// string.
//
// The reader takes exactly RFC 8259's grammar and nothing more: no comments,
// no trailing commas, no byte order mark, no bare words, no control
// characters inside strings. Strings must be valid UTF-8; \u escapes are
// decoded, a surrogate pair into its one character, and a lone surrogate is
// refused. Numbers keep their text, so every digit a script wrote reaches
// the field (a packed number of 31 digits is never made a binary float). An
// object naming a key twice is refused: which value was meant is not known.
// Nesting is bounded (kJsonDepthMost), so a hostile document cannot exhaust
// the stack.
//
// Owns: a JsonValue owns its strings and its members; the caller owns the
// document text and the output strings. Throws std::bad_alloc when memory
// runs out.
#ifndef VORTEL_CORE_JSON_H
#define VORTEL_CORE_JSON_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

enum class JsonKind { kNull, kFalse, kTrue, kNumber, kString, kArray, kObject };

struct JsonValue {
  JsonKind kind = JsonKind::kNull;
  std::string text;               // a number's text as written; a string's UTF-8 bytes
  std::vector<JsonValue> items;   // an array's elements; an object's values
  std::vector<std::string> keys;  // an object's keys (UTF-8), in order, one per item
};

// Arrays and objects may nest this deep (the document's root is depth 1).
constexpr size_t kJsonDepthMost = 64;

// Reads document, which must hold one JSON value with nothing but white
// space around it, into *root. False with *problem saying what is wrong and
// at which byte (counted from 1), for example
// "byte 7: a string holds a control character".
bool JsonParse(std::string_view document, JsonValue *root, std::string *problem);

// The kind's name as messages use it ("an object", "a number", ...).
const char *JsonKindName(JsonKind kind);

// Where the bytes of a string come from.
enum class JsonSource {
  kUtf8,   // already UTF-8: written as they are
  kLatin1, // ISO-8859-1: a byte from 0x80 on becomes the character of that number
};

// Appends text as a JSON string in UTF-8, in quotes, with quote, backslash
// and the control characters below 0x20 escaped.
void JsonAppendString(std::string_view text, JsonSource source, std::string &out);

#endif
