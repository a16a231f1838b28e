// String helpers and the password unscrambler.
#include "core/string.h"

#include "core/allocator.h"
#include "core/error.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

struct TrimCase {
  std::string field; // exactly the bytes handed in, not terminated
  std::string kept;
};

const TrimCase kTrimCases[] = {
    {"ab        ", "ab"},
    {"          ", ""},
    {"  ab  ", "  ab"},
    {"ab\t", "ab"},
    {"ab \r\n\v\f", "ab"},
    {"a b", "a b"},
    {"", ""},
    {std::string("a\0b  ", 5), std::string("a\0b", 3)},  // bytes past a zero count too
    {std::string("ab\0\0", 4), std::string("ab\0\0", 4)}, // a zero byte is no white space
};

TEST(StringCopyTrimmed, DropsTrailingWhiteSpaceOnly) {
  for (const TrimCase &c : kTrimCases) {
    SCOPED_TRACE(testing::PrintToString(c.field));
    // A block of exactly the field's size, so reading past it would be seen
    // by the address sanitizer.
    std::unique_ptr<char[]> field(new char[c.field.size() + 1]);
    c.field.copy(field.get(), c.field.size());
    AllocatorText copy(StringCopyTrimmed(field.get(), c.field.size()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::string(copy.get(), c.kept.size()), c.kept);
    EXPECT_EQ(copy.get()[c.kept.size()], '\0');
  }
}

TEST(StringCopyTrimmed, NoMemoryRecordsTheStringCode) {
  long start = AllocatorLiveBlocks();
  AllocatorFailAt(1);
  EXPECT_EQ(StringCopyTrimmed("ab  ", 4), nullptr);
  EXPECT_EQ(ErrorGetLast(), kErrorStringAlloc);
  EXPECT_EQ(AllocatorLiveBlocks(), start);
}

TEST(StringIsEmpty, NullAndEmptyOnly) {
  EXPECT_EQ(StringIsEmpty(nullptr), 1);
  EXPECT_EQ(StringIsEmpty(""), 1);
  EXPECT_EQ(StringIsEmpty(" "), 0);
  EXPECT_EQ(StringIsEmpty("x"), 0);
}

TEST(StringUpperCopy, RaisesAsciiLettersInACopy) {
  const char original[] = "abz-AZ_09 {`@[}\xe4\xc4";
  AllocatorText copy(StringUpperCopy(original));
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy.get(), "ABZ-AZ_09 {`@[}\xe4\xc4");
  EXPECT_STREQ(original, "abz-AZ_09 {`@[}\xe4\xc4");
}

TEST(StringUpperCopy, NoMemoryGivesNull) {
  AllocatorFailAt(1);
  EXPECT_EQ(StringUpperCopy("abc"), nullptr);
}

struct CompareCase {
  const char *first;
  const char *second;
  int result; // the sign is what matters beyond 0
};

const CompareCase kCompareCases[] = {
    {"lang", "LANG", 0},
    {"", "", 0},
    {"MiXeD_1", "mixed_1", 0},
    {"LANG", "LANGU", 'U'},
    {"LANGU", "LANG", -'U'},
    {"a", "b", 1},
    {"B", "a", -1},
    {"[", "{", '{' - '['},  // not letters: never folded together
    {"@", "`", '`' - '@'},
    {"\xe4", "\xc4", 0xc4 - 0xe4}, // only ASCII letters fold
};

TEST(StringCompareNoCase, FoldsAsciiLettersOnly) {
  for (const CompareCase &c : kCompareCases) {
    SCOPED_TRACE(std::string(c.first) + " / " + c.second);
    EXPECT_EQ(StringCompareNoCase(c.first, c.second), c.result);
  }
}

// Parts of longer texts: only the first size characters count, and nothing
// beyond them is read.
TEST(StringCompareNoCase, AtMostSizeCharacters) {
  const char passwd[] = {'p', 'a', 's', 's', 'w', 'd'}; // not terminated
  EXPECT_EQ(StringCompareNoCaseAtMost(passwd, "PASSWD", 6), 0);
  EXPECT_EQ(StringCompareNoCaseAtMost("PASSWDX=1", "passwd=", 6), 0);
  EXPECT_NE(StringCompareNoCaseAtMost("PASSWDX=1", "passwd=", 7), 0);
  EXPECT_EQ(StringCompareNoCaseAtMost("LANG", "LANGU", 5), 'U');
  EXPECT_EQ(StringCompareNoCaseAtMost("a", "b", 0), 0);
}

// Two hexadecimal digits for a byte value, in either case.
std::string hexPair(unsigned value, bool lower) {
  const char *digits = lower ? "0123456789abcdef" : "0123456789ABCDEF";
  return {digits[(value >> 4) & 0xF], digits[value & 0xF]};
}

// Builds the scrambled form of password under key by inverting the table:
// the pair v for a character ch is the one whose entry v - 1 holds ch + key.
// Null when some character has no pair (its entry is the last one, 255,
// which no pair 01..FF reaches).
std::optional<std::string> scramble(const std::string &password, unsigned key) {
  std::string value = hexPair(key, false);
  for (unsigned char ch : password) {
    uint32_t wanted = (ch + key) & 0xFFu;
    int pair = -1;
    for (int i = 0; i < 255; ++i)
      if (kScrambleTable[static_cast<size_t>(i)] == wanted)
        pair = i + 1;
    if (pair < 0)
      return std::nullopt;
    value += hexPair(static_cast<unsigned>(pair), (key & 1) != 0);
  }
  return value;
}

std::string unscramble(const std::string &value) {
  // Exactly the room the unscrambler may use, so an overrun is seen.
  std::unique_ptr<char[]> password(new char[kScrambleMaxPassword + 1]);
  StringUnscramble(password.get(), value.c_str());
  return password.get();
}

TEST(StringScrambleTable, IsAPermutation) {
  bool seen[256] = {};
  for (uint32_t entry : kScrambleTable) {
    ASSERT_LT(entry, 256u);
    EXPECT_FALSE(seen[entry]) << "entry " << entry << " twice";
    seen[entry] = true;
  }
}

TEST(StringUnscramble, RoundTripsEveryKey) {
  const std::string passwords[] = {"", "x", "Secret99", "pass word!", std::string(32, 'Z'),
                                   "\x01\x7f\x80\xff", "Kennwort-\xe4\xf6\xfc"};
  int checked = 0;
  for (unsigned key = 0; key < 256; ++key) {
    for (const std::string &password : passwords) {
      std::optional<std::string> value = scramble(password, key);
      if (!value)
        continue;
      SCOPED_TRACE(*value);
      EXPECT_EQ(unscramble(*value), password);
      EXPECT_EQ(StringScrambleCheck(value->c_str(), value->size()), 1);
      ++checked;
    }
  }
  EXPECT_GT(checked, 256 * 5) << "most keys scramble every password";
}

struct OddValue {
  const char *title;
  std::string value;
  std::string password; // what is read before the value stops being readable
};

TEST(StringUnscramble, UnusualValuesAreRefusedAndNeverOverrun) {
  std::string secret = scramble("abc", 7).value();
  std::string tooLong = scramble(std::string(33, 'q'), 7).value();
  std::string withNul = scramble("a", 0x59).value() + scramble(std::string(1, '\0'), 0x59).value().substr(2);
  const OddValue cases[] = {
      {"empty", "", ""},
      {"key only", "07", ""},
      {"odd number of digits", secret + "1", "abc"},
      {"not hexadecimal", "07" + secret.substr(2, 2) + "zz" + secret.substr(4), "a"},
      {"key not hexadecimal", "g7" + secret.substr(2), ""},
      {"pair 00", secret.substr(0, 4) + "00" + secret.substr(4), "a"},
      {"more than 32 characters", tooLong, std::string(32, 'q')},
      {"a pair standing for NUL", withNul, "a"},
  };
  for (const OddValue &c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(unscramble(c.value), c.password);
    EXPECT_EQ(StringScrambleCheck(c.value.c_str(), c.value.size()), c.value == "07" ? 1 : 0);
  }
}

} // namespace
