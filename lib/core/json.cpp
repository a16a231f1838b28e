/*
 * Parses JSON into JsonValue trees and writes JSON strings. Parser is a recursive descent: value
 * looks at the first byte and hands off to object, array, string, number or literal, and sequence
 * handles brackets and commas for both containers. A failure records its reason and absolute byte
 * offset in why_ and failedAt_. A document is either held whole in memory or read from a stream in
 * 64 KiB pieces under byte limits. When read from a stream, each root member, and each element of
 * an array that is a root member's value, goes to a handler and is then dropped. After parse,
 * status turns the parser's flags into a JsonReadStatus.
 */
#include "core/json.h"

#include <cstdint>
#include <cstdio>
#include <unordered_set>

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

// Example: U+00E9 takes the two-byte branch, giving 0xC0|3 = 0xC3 and then 0x80|0x29 = 0xA9.
// Callers pass only code points up to 0x10FFFF.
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
  // Unsigned bytes, so the masks and comparisons below see 0x80..0xFF rather than negative values.
  // text must hold at least one byte; callers check more() first.
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char first = byte(0);
  size_t length = first < 0x80 ? 1 : (first & 0xE0) == 0xC0 ? 2 : (first & 0xF0) == 0xE0 ? 3 : (first & 0xF8) == 0xF0 ? 4 : 0;
  if (length == 0 || text.size() < length)
    return 0;
  // Keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
  uint32_t code = length == 1 ? first : first & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80)
      return 0;
    code = (code << 6) | (byte(i) & 0x3F);
  }
  // The least code point each length may carry, indexed by length. For example, C0 80 decodes to
  // 0, which is below 0x80, so it is overlong and rejected.
  static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
    return 0;
  return length;
}

// One parser reads one document. parse must be called once, before status.
class Parser {
public:
  // A document held whole in memory.
  explicit Parser(std::string_view document) : text_(document) {}
  // A document read from stream as the parser goes, in pieces, no further
  // than most bytes; each element of an array that is a member of the
  // root object goes to onElement and is not kept.
  Parser(std::FILE *stream, const JsonReadLimits &limits, const JsonMemberHandler *onMember)
      : stream_(stream), most_(limits.document), textMost_(limits.text), keptMost_(limits.kept),
        onMember_(onMember) {}

  // A handler stop (stopped_) leaves *problem untouched. A parse that succeeds on a stream cut at
  // the limit still returns false, because bytes past the limit were never seen.
  bool parse(JsonValue *root, std::string *problem) {
    skipSpace();
    bool good = value(root, 1, nullptr);
    if (good) {
      skipSpace();
      if (more())
        good = fail("more follows the document's value");
    }
    if (!good && !stopped_)
      *problem = "byte " + std::to_string(failedAt_ + 1) + ": " + why_;
    return good && !beyond_;
  }

  // The order decides which cause wins. For example, with most_ = 100, a failure at offset 100 or
  // later comes from the truncation and gives kTooLong, not kNoJson. A size status counts only
  // when the parse failed.
  JsonReadStatus status(bool good) const {
    if (readFailed_)
      return JsonReadStatus::kReadFailed;
    if (beyond_ && (good || failedAt_ >= most_))
      return JsonReadStatus::kTooLong;
    if (!good && tooLarge_ != JsonReadStatus::kDone)
      return tooLarge_;
    if (stopped_)
      return JsonReadStatus::kStopped;
    return good ? JsonReadStatus::kDone : JsonReadStatus::kNoJson;
  }

private:
  // Passed bytes are dropped only once at_ has moved a whole piece, so the erase in refill runs at
  // most once per piece read.
  static constexpr size_t kPiece = 65536;

  bool fail(const char *why) { return failAt(why, position()); }
  bool failAt(const char *why, uint64_t at) {
    why_ = why;
    failedAt_ = at;
    return false;
  }
  // The absolute offset in the document, counting the bytes already dropped from the window.
  uint64_t position() const { return dropped_ + at_; }

  // Reads the next piece of the stream into the window, dropping what the
  // parser has passed; false at the stream's end, after a read error or at
  // the limit (beyond_ when a byte lies past it).
  bool refill() {
    // An in-memory parser has no stream, so its window is final.
    if (!stream_ || std::feof(stream_) || std::ferror(stream_) || beyond_)
      return false;
    // Unread bytes from at_ onward stay in buffer_, so a look-ahead may span two pieces.
    if (at_ >= kPiece) {
      buffer_.erase(0, at_);
      dropped_ += at_;
      at_ = 0;
    }
    size_t kept = buffer_.size();
    buffer_.resize(kept + kPiece);
    size_t got = std::fread(&buffer_[kept], 1, kPiece, stream_);
    buffer_.resize(kept + got);
    readFailed_ = std::ferror(stream_) != 0;
    uint64_t total = dropped_ + buffer_.size();
    // Example: most_ = 100, dropped_ = 0, 150 bytes buffered. The buffer is cut to 100 bytes and
    // beyond_ is set, so no later refill reads more.
    if (total > most_) {
      beyond_ = true;
      buffer_.resize(static_cast<size_t>(most_ - dropped_));
    }
    // resize may move the buffer's storage, so the view is pointed at it again after every read.
    text_ = buffer_;
    return got > 0 && !readFailed_;
  }
  // Whether count more bytes can be looked at from at_.
  bool ensure(size_t count) {
    // A loop, because one fread may deliver fewer bytes than count asks for.
    while (text_.size() - at_ < count)
      if (!refill())
        return false;
    return true;
  }
  // Up to count bytes from at_, fewer only at the document's end.
  std::string_view ahead(size_t count) {
    // The result is ignored on purpose; a short view tells the caller the document has ended.
    ensure(count);
    return text_.substr(at_, count);
  }
  bool more() { return at_ < text_.size() || ensure(1); }
  char peek() const { return text_[at_]; }
  void skipSpace() {
    while (more() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
      ++at_;
  }
  bool literal(std::string_view word, JsonKind kind, JsonValue *out) {
    if (ahead(word.size()) != word)
      return fail("a value is expected here");
    at_ += word.size();
    out->kind = kind;
    return true;
  }

  // member: the name of the root object's member whose array holds this
  // value directly, for onElement_; null everywhere else.
  bool value(JsonValue *out, size_t depth, const std::string *member) {
    if (!more())
      return fail("the document ends where a value is expected");
    // Measures the bytes since the current root member or array element began. In memory keptMost_
    // is UINT64_MAX, so this never trips. Example: keptMost_ = 1000 and keptFrom_ = 5000; a value
    // starting at offset 6001 fails with kValueTooLong.
    if (position() - keptFrom_ > keptMost_)
      return tooLarge(JsonReadStatus::kValueTooLong, "a parameter or row spans more bytes than the reader keeps",
                      position());
    switch (peek()) {
    case '{':
      return object(out, depth);
    case '[':
      return array(out, depth, member);
    case '"':
      out->kind = JsonKind::kString;
      return string(&out->text);
    case 't':
      return literal("true", JsonKind::kTrue, out);
    case 'f':
      return literal("false", JsonKind::kFalse, out);
    case 'n':
      return literal("null", JsonKind::kNull, out);
    // Any byte that begins no other value also ends up here, and number rejects it for lacking a
    // digit.
    default:
      return number(out);
    }
  }

  // -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
  bool number(JsonValue *out) {
    // Kept so that a leading zero or an overlong number is reported where the number starts.
    uint64_t from = position();
    std::string &text = out->text;
    text.clear();
    auto take = [&] { text += text_[at_++]; };
    auto digits = [&] {
      size_t first = text.size();
      while (more() && isDigit(peek()))
        take();
      return text.size() - first;
    };
    if (more() && peek() == '-')
      take();
    size_t whole = text.size();
    size_t count = digits();
    if (count == 0)
      return fail("a value is expected here");
    // text[whole] is the first digit after any minus sign. "0" and "-0.5" pass; "012" and "-01"
    // fail at the number's start.
    if (text[whole] == '0' && count > 1)
      return failAt("a number has a leading zero", from);
    if (more() && peek() == '.') {
      take();
      if (digits() == 0)
        return fail("a number has no digit after its point");
    }
    if (more() && (peek() == 'e' || peek() == 'E')) {
      take();
      if (more() && (peek() == '+' || peek() == '-'))
        take();
      if (digits() == 0)
        return fail("a number has no digit in its exponent");
    }
    out->kind = JsonKind::kNumber;
    // Checked only once the whole number is read. With textMost_ = 10 and a number starting at
    // offset 200, failedAt_ is 210 and the problem names byte 211.
    if (text.size() > textMost_) // said at its first byte beyond the limit
      return tooLarge(JsonReadStatus::kTextTooLong, "a number is longer than the reader takes", from + textMost_);
    return true;
  }

  // A \u escape at at_ (just after the backslash and the u), with its low
  // half when it is a high surrogate.
  bool unicodeEscape(std::string *out) {
    long code = hexQuad(ahead(4));
    if (code < 0)
      return fail("\\u needs four hexadecimal digits");
    at_ += 4;
    // A low surrogate may only follow a high one, and the check below consumes the pair together.
    if (code >= 0xDC00 && code <= 0xDFFF)
      return fail("\\u names the second half of a surrogate pair alone");
    if (code >= 0xD800 && code <= 0xDBFF) {
      std::string_view next = ahead(6);
      long low = next.substr(0, 2) == "\\u" ? hexQuad(next.substr(2)) : -1;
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
    // Parallel tables: the escape letter kPlain[i] stands for kMeant[i]. The loop stops at
    // kPlain's terminating NUL.
    static constexpr char kPlain[] = "\"\\/bfnrt";
    static constexpr char kMeant[] = "\"\\/\b\f\n\r\t";
    for (size_t i = 0; kPlain[i]; ++i)
      if (c == kPlain[i]) {
        *out += kMeant[i];
        return true;
      }
    if (c == 'u')
      return unicodeEscape(out);
    // Steps back so the error points at the unknown escape letter, not the byte after it.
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
      // JSON requires bytes below 0x20 to be escaped inside a string.
      if (static_cast<unsigned char>(c) < 0x20)
        return fail("a string holds a control character");
      if (c == '\\') {
        ++at_;
        if (!escape(out))
          return false;
        continue;
      }
      // Four bytes cover the longest UTF-8 character; only the length that utf8Length validates is
      // copied.
      std::string_view next = ahead(4);
      size_t length = utf8Length(next);
      if (length == 0)
        return fail("a string holds bytes that are no UTF-8");
      // Checked before each raw character is appended, so a string is cut off at the first
      // character that would cross textMost_.
      if (out->size() + length > textMost_)
        return tooLarge(JsonReadStatus::kTextTooLong, "a string is longer than the reader takes", position());
      out->append(next.substr(0, length));
      at_ += length;
    }
    return fail("the document ends inside a string");
  }

  // The root value has depth 1, so kJsonDepthMost containers may nest.
  bool nest(size_t depth) { return depth <= kJsonDepthMost ? true : fail("arrays and objects nest too deep"); }

  // Elements or members up to close, each read by member and separated by
  // commas.
  template <typename Member>
  bool sequence(char close, Member member) {
    ++at_; // the opening bracket
    skipSpace();
    // An empty container. Once a member has been read, a comma must be followed by another member,
    // so "[1,]" fails inside member().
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
        // Steps back so the error points at the unexpected byte itself.
        --at_;
        return fail("a comma or the closing bracket is expected here");
      }
    }
  }

  bool array(JsonValue *out, size_t depth, const std::string *member) {
    out->kind = JsonKind::kArray;
    if (!nest(depth))
      return false;
    return sequence(']', [&] {
      // The array belongs to a root member in stream mode. Each element is read into a local, and
      // keptFrom_ restarts so that keptMost_ bounds every element on its own. The element is
      // handed on and dropped, so out->items stays empty.
      if (!member) {
        out->items.emplace_back();
        return value(&out->items.back(), depth + 1, nullptr);
      }
      keptFrom_ = position();
      JsonValue element;
      return value(&element, depth + 1, nullptr) && handOn(*member, element, true);
    });
  }

  bool object(JsonValue *out, size_t depth) {
    out->kind = JsonKind::kObject;
    if (!nest(depth))
      return false;
    // Each name seen in this object; a repeated name fails at its opening quote (keyAt).
    std::unordered_set<std::string> names; // a look-up per member, however many there are
    return sequence('}', [&] {
      if (!more() || peek() != '"')
        return fail("a member's name in quotes is expected here");
      uint64_t keyAt = position();
      std::string key;
      if (!string(&key))
        return false;
      if (!names.insert(key).second)
        return failAt("an object names the same member twice", keyAt);
      skipSpace();
      if (!more() || peek() != ':')
        return fail("a colon is expected after a member's name");
      ++at_;
      skipSpace();
      out->keys.push_back(std::move(key));
      out->items.emplace_back();
      // Only the root object of a stream read hands on its members. The key pointer stays valid
      // because this object's keys are not touched while its value is read.
      bool root = depth == 1 && onMember_;
      keptFrom_ = root ? position() : keptFrom_;
      if (!value(&out->items.back(), depth + 1, root ? &out->keys.back() : nullptr))
        return false;
      if (!root)
        return true;
      // Handed on and not kept: only the member's name and kind stay.
      JsonValue &member = out->items.back();
      bool taken = handOn(out->keys.back(), member, false);
      member = JsonValue{member.kind, {}, {}, {}};
      return taken;
    });
  }

  // A handler that returns false ends the parse. stopped_ then makes status report kStopped and
  // keeps *problem unset.
  bool handOn(const std::string &member, JsonValue &value, bool element) {
    if ((*onMember_)(member, value, element))
      return true;
    stopped_ = true;
    return false;
  }

  // Recorded apart from the failure itself, so that status can report which limit was crossed.
  bool tooLarge(JsonReadStatus status, const char *why, uint64_t at) {
    tooLarge_ = status;
    return failAt(why, at);
  }

  // Either the whole in-memory document or a view over buffer_. at_ indexes it, and dropped_ holds
  // the bytes that came before it.
  std::string_view text_;
  size_t at_ = 0;
  uint64_t failedAt_ = 0;
  const char *why_ = "";
  std::FILE *stream_ = nullptr;
  uint64_t most_ = UINT64_MAX;
  uint64_t textMost_ = UINT64_MAX;
  uint64_t keptMost_ = UINT64_MAX;
  // The offset where the root member or array element now being kept began, measured against
  // keptMost_.
  uint64_t keptFrom_ = 0;
  JsonReadStatus tooLarge_ = JsonReadStatus::kDone;
  const JsonMemberHandler *onMember_ = nullptr;
  std::string buffer_;
  uint64_t dropped_ = 0;
  bool beyond_ = false;
  bool readFailed_ = false;
  bool stopped_ = false;
};

} // namespace

// No limits and no handler: everything is kept in root.
bool JsonParse(std::string_view document, JsonValue *root, std::string *problem) {
  *root = JsonValue{};
  return Parser(document).parse(root, problem);
}

// On a handler stop, root keeps only the kinds of members that were handed on.
JsonReadStatus JsonRead(std::FILE *stream, const JsonReadLimits &limits, const JsonMemberHandler &onMember,
                        JsonValue *root, std::string *problem) {
  *root = JsonValue{};
  Parser parser(stream, limits, &onMember);
  return parser.status(parser.parse(root, problem));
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
  // Reached only for a value outside the enumeration.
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
