#include "core/json.h"

#include <cstdint>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The code point of four hexadecimal digits, or -1.
long hexQuad(std::string_view text) {
  if (text.size() < 4)
    return -1;
  long value = 0;
  for (size_t i = 0; i < 4; ++i) {
    char c = text[i];
    int digit = isDigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (digit < 0)
      return -1;
    value = value * 16 + digit;
  }
  return value;
}

void appendUtf8(uint32_t code, std::string &out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The length of the UTF-8 character text starts with, or 0 when it is none
// (a stray continuation byte, an overlong form, a surrogate, beyond
// U+10FFFF, or cut off).
size_t utf8Length(std::string_view text) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char first = byte(0);
  size_t length = first < 0x80 ? 1 : (first & 0xE0) == 0xC0 ? 2 : (first & 0xF0) == 0xE0 ? 3 : (first & 0xF8) == 0xF0 ? 4 : 0;
  if (length == 0 || text.size() < length)
    return 0;
  uint32_t code = length == 1 ? first : first & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80)
      return 0;
    code = (code << 6) | (byte(i) & 0x3F);
  }
  static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
    return 0;
  return length;
}

class Parser {
public:
  explicit Parser(std::string_view document) : text_(document) {}

  bool parse(JsonValue *root, std::string *problem) {
    skipSpace();
    bool good = value(root, 1);
    if (good) {
      skipSpace();
      if (at_ < text_.size())
        good = fail("more follows the document's value");
    }
    if (!good)
      *problem = "byte " + std::to_string(failedAt_ + 1) + ": " + why_;
    return good;
  }

private:
  bool fail(const char *why) {
    why_ = why;
    failedAt_ = at_;
    return false;
  }
  bool more() const { return at_ < text_.size(); }
  char peek() const { return text_[at_]; }
  void skipSpace() {
    while (more() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
      ++at_;
  }
  bool literal(std::string_view word, JsonKind kind, JsonValue *out) {
    if (text_.substr(at_, word.size()) != word)
      return fail("a value is expected here");
    at_ += word.size();
    out->kind = kind;
    return true;
  }

  bool value(JsonValue *out, size_t depth) {
    if (!more())
      return fail("the document ends where a value is expected");
    switch (peek()) {
    case '{':
      return object(out, depth);
    case '[':
      return array(out, depth);
    case '"':
      out->kind = JsonKind::kString;
      return string(&out->text);
    case 't':
      return literal("true", JsonKind::kTrue, out);
    case 'f':
      return literal("false", JsonKind::kFalse, out);
    case 'n':
      return literal("null", JsonKind::kNull, out);
    default:
      return number(out);
    }
  }

  // -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
  bool number(JsonValue *out) {
    size_t from = at_;
    auto digits = [&] {
      size_t first = at_;
      while (more() && isDigit(peek()))
        ++at_;
      return at_ - first;
    };
    if (more() && peek() == '-')
      ++at_;
    size_t whole = at_;
    if (digits() == 0)
      return fail("a value is expected here");
    if (text_[whole] == '0' && at_ - whole > 1) {
      at_ = from;
      return fail("a number has a leading zero");
    }
    if (more() && peek() == '.') {
      ++at_;
      if (digits() == 0)
        return fail("a number has no digit after its point");
    }
    if (more() && (peek() == 'e' || peek() == 'E')) {
      ++at_;
      if (more() && (peek() == '+' || peek() == '-'))
        ++at_;
      if (digits() == 0)
        return fail("a number has no digit in its exponent");
    }
    out->kind = JsonKind::kNumber;
    out->text.assign(text_.substr(from, at_ - from));
    return true;
  }

  // A \u escape at at_ (just after the backslash and the u), with its low
  // half when it is a high surrogate.
  bool unicodeEscape(std::string *out) {
    long code = hexQuad(text_.substr(at_));
    if (code < 0)
      return fail("\\u needs four hexadecimal digits");
    at_ += 4;
    if (code >= 0xDC00 && code <= 0xDFFF)
      return fail("\\u names the second half of a surrogate pair alone");
    if (code >= 0xD800 && code <= 0xDBFF) {
      long low = text_.substr(at_, 2) == "\\u" ? hexQuad(text_.substr(at_ + 2)) : -1;
      if (low < 0xDC00 || low > 0xDFFF)
        return fail("\\u names the first half of a surrogate pair alone");
      at_ += 6;
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    appendUtf8(static_cast<uint32_t>(code), *out);
    return true;
  }

  bool escape(std::string *out) {
    if (!more())
      return fail("the document ends inside a string");
    char c = text_[at_++];
    static constexpr char kPlain[] = "\"\\/bfnrt";
    static constexpr char kMeant[] = "\"\\/\b\f\n\r\t";
    for (size_t i = 0; kPlain[i]; ++i)
      if (c == kPlain[i]) {
        *out += kMeant[i];
        return true;
      }
    if (c == 'u')
      return unicodeEscape(out);
    --at_;
    return fail("a string holds an unknown escape");
  }

  bool string(std::string *out) {
    ++at_; // the opening quote
    out->clear();
    while (more()) {
      char c = peek();
      if (c == '"') {
        ++at_;
        return true;
      }
      if (static_cast<unsigned char>(c) < 0x20)
        return fail("a string holds a control character");
      if (c == '\\') {
        ++at_;
        if (!escape(out))
          return false;
        continue;
      }
      size_t length = utf8Length(text_.substr(at_));
      if (length == 0)
        return fail("a string holds bytes that are no UTF-8");
      out->append(text_.substr(at_, length));
      at_ += length;
    }
    return fail("the document ends inside a string");
  }

  bool nest(size_t depth) { return depth <= kJsonDepthMost ? true : fail("arrays and objects nest too deep"); }

  // Elements or members up to close, each read by member and separated by
  // commas.
  template <typename Member>
  bool sequence(char close, Member member) {
    ++at_; // the opening bracket
    skipSpace();
    if (more() && peek() == close) {
      ++at_;
      return true;
    }
    for (;;) {
      skipSpace();
      if (!member())
        return false;
      skipSpace();
      if (!more())
        return fail("the document ends inside an array or object");
      char c = text_[at_++];
      if (c == close)
        return true;
      if (c != ',') {
        --at_;
        return fail("a comma or the closing bracket is expected here");
      }
    }
  }

  bool array(JsonValue *out, size_t depth) {
    out->kind = JsonKind::kArray;
    if (!nest(depth))
      return false;
    return sequence(']', [&] {
      out->items.emplace_back();
      return value(&out->items.back(), depth + 1);
    });
  }

  bool object(JsonValue *out, size_t depth) {
    out->kind = JsonKind::kObject;
    if (!nest(depth))
      return false;
    return sequence('}', [&] {
      if (!more() || peek() != '"')
        return fail("a member's name in quotes is expected here");
      size_t keyAt = at_;
      std::string key;
      if (!string(&key))
        return false;
      for (const std::string &known : out->keys)
        if (known == key) {
          at_ = keyAt;
          return fail("an object names the same member twice");
        }
      skipSpace();
      if (!more() || peek() != ':')
        return fail("a colon is expected after a member's name");
      ++at_;
      skipSpace();
      out->keys.push_back(std::move(key));
      out->items.emplace_back();
      return value(&out->items.back(), depth + 1);
    });
  }

  std::string_view text_;
  size_t at_ = 0;
  size_t failedAt_ = 0;
  const char *why_ = "";
};

} // namespace

bool JsonParse(std::string_view document, JsonValue *root, std::string *problem) {
  *root = JsonValue{};
  return Parser(document).parse(root, problem);
}

const char *JsonKindName(JsonKind kind) {
  switch (kind) {
  case JsonKind::kNull:
    return "null";
  case JsonKind::kFalse:
  case JsonKind::kTrue:
    return "a truth value";
  case JsonKind::kNumber:
    return "a number";
  case JsonKind::kString:
    return "a string";
  case JsonKind::kArray:
    return "an array";
  case JsonKind::kObject:
    return "an object";
  }
  return "a value";
}

void JsonAppendString(std::string_view text, JsonSource source, std::string &out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    switch (byte) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\b':
      out += "\\b";
      break;
    case '\f':
      out += "\\f";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\t':
      out += "\\t";
      break;
    default:
      if (byte < 0x20) {
        const char escaped[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
        out.append(escaped, sizeof escaped);
      } else if (byte >= 0x80 && source == JsonSource::kLatin1) {
        appendUtf8(byte, out);
      } else {
        out += c;
      }
    }
  }
  out += '"';
}
