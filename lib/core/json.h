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
// the stack. A document may be read from memory whole, or from a stream
// piece by piece with the elements of the root's arrays handed on as they
// come.
//
// Owns: a JsonValue owns its strings and its members; the caller owns the
// document text and the output strings. Throws std::bad_alloc when memory
// runs out.
#ifndef VORTEL_CORE_JSON_H
#define VORTEL_CORE_JSON_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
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

// Takes each member of the document's root object as soon as it is read
// whole (element false), and before it, for a member whose value is an
// array, each element of the array (element true). Nothing handed on is
// kept: the tree keeps the member's name and kind alone. false stops the
// reading: the handler has said why.
using JsonMemberHandler = std::function<bool(const std::string &member, JsonValue &value, bool element)>;

// What JsonRead takes, in bytes.
struct JsonReadLimits {
  uint64_t document; // the whole document
  uint64_t text;     // one string (as decoded) or one number
  uint64_t kept;     // the span of the document from the start of a root member or of an element
                     // of a root member's array to the start of any value within it
};

enum class JsonReadStatus {
  kDone,          // the document was read whole; *root holds its shape
  kNoJson,        // *problem says what is wrong and at which byte
  kTooLong,       // a byte lies beyond the document limit
  kTextTooLong,   // a string or number beyond the text limit; *problem says at which byte
  kValueTooLong,  // a member or element beyond the kept limit; *problem says at which byte
  kReadFailed,    // the stream could not be read
  kStopped,       // the handler stopped the reading
};

// Reads one document from stream as JsonParse reads one from memory, but a
// piece at a time, handing each member of the root object on as it comes,
// so that memory holds one member, or one element of a member's array, and
// never the whole document. No byte beyond limits.document is taken: a
// document longer than that is kTooLong, found at its first byte beyond
// the limit (a syntax error found before it is kNoJson).
JsonReadStatus JsonRead(std::FILE *stream, const JsonReadLimits &limits, const JsonMemberHandler &onMember,
                        JsonValue *root, std::string *problem);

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
