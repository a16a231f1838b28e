// The JSON reader takes RFC 8259 documents whole (numbers keep every digit,
// \u escapes and surrogate pairs become UTF-8) and refuses every document
// outside the grammar, naming the byte where it went wrong; nesting stops
// at its bound. Strings are written back escaped, from UTF-8 or ISO-8859-1.
#include "core/json.h"

#include <gtest/gtest.h>

#include <string>

namespace {

JsonValue parsed(const std::string &document) {
  JsonValue root;
  std::string problem;
  EXPECT_TRUE(JsonParse(document, &root, &problem)) << document << ": " << problem;
  return root;
}

TEST(Json, ReadsAnObjectWithEveryKindOfValue) {
  JsonValue root = parsed(" {\"a\": [1, -0.5e+3, \"x\"], \"b\": {\"c\": null}, \"d\": true, \"e\": false} \n");
  ASSERT_EQ(root.kind, JsonKind::kObject);
  ASSERT_EQ(root.keys, (std::vector<std::string>{"a", "b", "d", "e"}));
  const JsonValue &a = root.items[0];
  ASSERT_EQ(a.kind, JsonKind::kArray);
  ASSERT_EQ(a.items.size(), 3u);
  EXPECT_EQ(a.items[1].kind, JsonKind::kNumber);
  EXPECT_EQ(a.items[1].text, "-0.5e+3");
  EXPECT_EQ(a.items[2].text, "x");
  EXPECT_EQ(root.items[1].items[0].kind, JsonKind::kNull);
  EXPECT_EQ(root.items[2].kind, JsonKind::kTrue);
  EXPECT_EQ(root.items[3].kind, JsonKind::kFalse);
}

TEST(Json, NumbersKeepTheirDigits) {
  // 31 digits: a packed field's most, beyond any binary float.
  const std::string digits = "-123456789012345678901234567.8901";
  EXPECT_EQ(parsed(digits).text, digits);
  EXPECT_EQ(parsed("0").text, "0");
}

TEST(Json, EscapesBecomeUtf8) {
  const struct {
    const char *document;
    std::string text;
  } kCases[] = {
      {R"("a\"b\\c\/d\b\f\n\r\t")", "a\"b\\c/d\b\f\n\r\t"},
      {R"("\u00e4\u00C4")", "\xC3\xA4\xC3\x84"},
      {R"("\u20ac")", "\xE2\x82\xAC"},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"}, // a surrogate pair: one character
      {"\"M\xC3\xBCller\"", "M\xC3\xBCller"},
      {R"("\u0000")", std::string(1, '\0')},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.document);
    JsonValue value = parsed(c.document);
    EXPECT_EQ(value.kind, JsonKind::kString);
    EXPECT_EQ(value.text, c.text);
  }
}

TEST(Json, RefusesWhatTheGrammarLacksAndSaysWhere) {
  const struct {
    std::string document;
    const char *problem;
  } kCases[] = {
      {"", "byte 1: the document ends where a value is expected"},
      {"{\"a\":1,}", "byte 8: a member's name in quotes is expected here"},
      {"[1,]", "byte 4: a value is expected here"},
      {"[1 2]", "byte 4: a comma or the closing bracket is expected here"},
      {"{\"a\" 1}", "byte 6: a colon is expected after a member's name"},
      {"{a:1}", "byte 2: a member's name in quotes is expected here"},
      {"{\"a\":1,\"a\":2}", "byte 8: an object names the same member twice"},
      {"{} {}", "byte 4: more follows the document's value"},
      {"01", "byte 1: a number has a leading zero"},
      {"1.", "byte 3: a number has no digit after its point"},
      {"1e", "byte 3: a number has no digit in its exponent"},
      {"+1", "byte 1: a value is expected here"},
      {".5", "byte 1: a value is expected here"},
      {"NaN", "byte 1: a value is expected here"},
      {"tru", "byte 1: a value is expected here"},
      {"\"abc", "byte 5: the document ends inside a string"},
      {"\"a\tb\"", "byte 3: a string holds a control character"},
      {"\"\\x\"", "byte 3: a string holds an unknown escape"},
      {"\"\\u12\"", "byte 4: \\u needs four hexadecimal digits"},
      {"\"\\ud83d\"", "byte 8: \\u names the first half of a surrogate pair alone"},
      {"\"\\ud83dx\"", "byte 8: \\u names the first half of a surrogate pair alone"},
      {"\"\\ude00\"", "byte 8: \\u names the second half of a surrogate pair alone"},
      {"\"\xE4\"", "byte 2: a string holds bytes that are no UTF-8"},          // ISO-8859-1
      {"\"\xC0\xAF\"", "byte 2: a string holds bytes that are no UTF-8"},      // overlong '/'
      {"\"\xED\xA0\x80\"", "byte 2: a string holds bytes that are no UTF-8"},  // a surrogate in UTF-8
      {"\"\xE2\x82\"", "byte 2: a string holds bytes that are no UTF-8"},      // cut off
      {"\xEF\xBB\xBF{}", "byte 1: a value is expected here"},                  // a byte order mark
      {"[1", "byte 3: the document ends inside an array or object"},
      {"// c\n{}", "byte 1: a value is expected here"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.document);
    JsonValue root;
    std::string problem;
    EXPECT_FALSE(JsonParse(c.document, &root, &problem));
    EXPECT_EQ(problem, c.problem);
  }
}

TEST(Json, NestingStopsAtItsBound) {
  std::string deepest = std::string(kJsonDepthMost, '[') + std::string(kJsonDepthMost, ']');
  parsed(deepest);
  // Far beyond the bound: refused where the bound is passed, not by the stack.
  std::string deeper = std::string(100000, '[') + std::string(100000, ']');
  JsonValue root;
  std::string problem;
  EXPECT_FALSE(JsonParse(deeper, &root, &problem));
  EXPECT_EQ(problem, "byte " + std::to_string(kJsonDepthMost + 1) + ": arrays and objects nest too deep");
}

TEST(Json, WritesStringsEscapedFromEitherSource) {
  std::string out;
  JsonAppendString("q\"b\\\n\x01\xC3\xA4", JsonSource::kUtf8, out);
  EXPECT_EQ(out, "\"q\\\"b\\\\\\n\\u0001\xC3\xA4\"");
  out.clear();
  JsonAppendString("M\xFCller", JsonSource::kLatin1, out);
  EXPECT_EQ(out, "\"M\xC3\xBCller\"");
  // What is written reads back as it was.
  EXPECT_EQ(parsed("\"q\\\"b\\\\\\n\\u0001\xC3\xA4\"").text, "q\"b\\\n\x01\xC3\xA4");
}

} // namespace
