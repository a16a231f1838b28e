// Charset: texts between the locale's character set and the system's code
// page, both ways, and what neither side can hold.
#include "core/allocator.h"
#include "core/charset.h"
#include "tests/support/scoped_environment.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Converted {
  CharsetStatus status;
  std::string text; // empty unless kDone
};

Converted convert(const Charset *charset, bool toSystem, const std::string &text) {
  CharsetStatus status = CharsetStatus::kNoMemory;
  size_t size = 0;
  AllocatorText out(toSystem ? CharsetToSystem(charset, text.data(), text.size(), &size, &status)
                             : CharsetToUser(charset, text.data(), text.size(), &size, &status));
  EXPECT_EQ(out != nullptr, status == CharsetStatus::kDone);
  return {status, out ? std::string(out.get(), size) : std::string()};
}

// A converter made under the locale LC_ALL names, for the code page given.
struct CharsetUnder {
  CharsetUnder(const char *locale, const char *codePage)
      : environment("LC_ALL", locale), charset(CharsetCreate(codePage)) {}
  ~CharsetUnder() { CharsetDestroy(charset); }
  ScopedEnvironment environment;
  Charset *charset;
};

struct Case {
  const char *title;
  const char *locale;
  const char *codePage; // RFCCHARTYP as the logon reports it
  bool toSystem;
  std::string in;
  CharsetStatus status;
  std::string out;
};

const Case kCases[] = {
    {"UTF-8 umlauts to ISO-8859-1", "C.UTF-8", "1100", true, "J\xC3\xB6rg Stra\xC3\x9F" "e",
     CharsetStatus::kDone, "J\xF6rg Stra\xDF" "e"},
    {"ISO-8859-1 to UTF-8", "C.UTF-8", "1100", false, "\xE4\xF6\xFC\xDF", CharsetStatus::kDone,
     "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F"},
    {"a blank code page is 1100", "C.UTF-8", "    ", false, "\xE4", CharsetStatus::kDone, "\xC3\xA4"},
    {"the euro sign is no ISO-8859-1 character", "C.UTF-8", "1100", true, "5 \xE2\x82\xAC",
     CharsetStatus::kNotHeld, ""},
    {"nor is L with stroke", "C.UTF-8", "1100", true, "\xC5\x81" "odz", CharsetStatus::kNotHeld, ""},
    {"an ISO-8859-1 byte is no UTF-8", "C.UTF-8", "1100", true, "M\xFCller", CharsetStatus::kInvalid,
     ""},
    {"a text cut inside a character", "C.UTF-8", "1100", true, "ab\xC3", CharsetStatus::kInvalid, ""},
    {"NUL bytes pass as characters", "C.UTF-8", "1100", true, std::string("a\0\xC3\xA4", 4),
     CharsetStatus::kDone, std::string("a\0\xE4", 3)},
    {"the C locale passes bytes as they are", "C", "1100", true, "M\xFC\xE2\x82\xAC",
     CharsetStatus::kDone, "M\xFC\xE2\x82\xAC"},
    {"the C locale back as well", "C", "1100", false, "\xE4\x80", CharsetStatus::kDone, "\xE4\x80"},
    {"an unknown code page takes ASCII", "C.UTF-8", "9999", true, "plain", CharsetStatus::kDone,
     "plain"},
    {"and nothing else", "C.UTF-8", "9999", true, "\xC3\xB6", CharsetStatus::kNotHeld, ""},
    {"nor gives anything else", "C.UTF-8", "9999", false, "\xF6", CharsetStatus::kNotHeld, ""},
    {"a long text grows the output", "C.UTF-8", "1100", false, std::string(10000, '\xE4'),
     CharsetStatus::kDone, [] {
       std::string twice;
       for (int i = 0; i < 10000; ++i)
         twice += "\xC3\xA4";
       return twice;
     }()},
};

TEST(Charset, ConvertsBothWaysAndRefusesWhatATargetCannotHold) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.title);
    CharsetUnder under(c.locale, c.codePage);
    ASSERT_NE(under.charset, nullptr);
    Converted result = convert(under.charset, c.toSystem, c.in);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.text, c.out);
  }
}

TEST(Charset, NamesAndIdentity) {
  {
    CharsetUnder under("C.UTF-8", "1100");
    EXPECT_FALSE(CharsetIsIdentity(under.charset));
    EXPECT_STREQ(CharsetUserName(under.charset), "UTF-8");
    EXPECT_STREQ(CharsetSystemName(under.charset), "ISO-8859-1");
  }
  CharsetUnder plain("C", "1100");
  EXPECT_TRUE(CharsetIsIdentity(plain.charset));
  EXPECT_TRUE(CharsetIsIdentity(nullptr));
  // Only the first four characters of a record's field are read.
  CharsetUnder field("C.UTF-8", "1100LIT IE3");
  EXPECT_STREQ(CharsetSystemName(field.charset), "ISO-8859-1");
}

// A text that passes unchanged is one that both conversions give back as
// it is: a caller may then spare them.
TEST(Charset, TextsThatPassUnchanged) {
  const struct {
    const char *locale, *codePage;
    std::string text;
    bool passes;
  } cases[] = {
      {"C.UTF-8", "1100", "LH 0400 20250115 Jones ~{}|", true},
      {"C.UTF-8", "1100", "", true},
      {"C.UTF-8", "1100", "M\xFCller", false},
      {"C.UTF-8", "1100", std::string("a\0b", 3), false},
      {"C.UTF-8", "1160", "x", true},
      {"C.UTF-8", "9999", "plain", true},
      {"C", "1100", "M\xFC\x80", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.codePage + " " + c.text);
    CharsetUnder under(c.locale, c.codePage);
    ASSERT_NE(under.charset, nullptr);
    EXPECT_EQ(CharsetPassesUnchanged(under.charset, c.text.data(), c.text.size()), c.passes);
    if (c.passes) {
      for (bool toSystem : {true, false})
        EXPECT_EQ(convert(under.charset, toSystem, c.text).text, c.text);
    }
  }
  EXPECT_TRUE(CharsetPassesUnchanged(nullptr, "\xFC", 1));
  // Made while memory runs out, a converter does not know what ASCII
  // becomes and converts every text.
  ScopedEnvironment utf8("LC_ALL", "C.UTF-8");
  AllocatorFailAt(2);
  Charset *charset = CharsetCreate("1100");
  AllocatorFailAt(0);
  ASSERT_NE(charset, nullptr);
  EXPECT_FALSE(CharsetPassesUnchanged(charset, "a", 1));
  EXPECT_EQ(convert(charset, false, "a\xE4").text, "a\xC3\xA4");
  CharsetDestroy(charset);
}

TEST(Charset, NoMemoryIsReportedAsSuch) {
  CharsetUnder under("C.UTF-8", "1100");
  AllocatorFailAt(1);
  Converted result = convert(under.charset, false, "\xE4");
  AllocatorFailAt(0);
  EXPECT_EQ(result.status, CharsetStatus::kNoMemory);
}

} // namespace
