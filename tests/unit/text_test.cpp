// The simulated system's code page: texts written in the sources as UTF-8
// are stored and sent in ISO-8859-1, one byte per character, as R/3 3.1I
// and 4.6C systems hold them in a single-byte code page. Every text of the
// dictionary and of the function interfaces is walked: a German short text
// is its long text cut after whole characters.
#include "sim/engine/control.h"
#include "sim/engine/db.h"
#include "sim/engine/text.h"
#include "tests/support/rfc_client.h"
#include "tests/support/sim_file_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(SimLatin1, Utf8LiteralsBecomeOneBytePerCharacter) {
  const struct {
    const char *utf8;
    std::string latin1;
  } cases[] = {
      {"Flugdatum", "Flugdatum"},
      {"Ma\xC3\x9F" "einheit", "Ma\xDF" "einheit"},
      {"\xC3\x84\xC3\x96\xC3\x9C\xC3\xA4\xC3\xB6\xC3\xBC", "\xC4\xD6\xDC\xE4\xF6\xFC"},
      {"\xC2\xA0\xC3\xBF", "\xA0\xFF"},   // the first and last characters beyond ASCII
      {"\xE2\x82\xAC 5", "? 5"},          // the euro sign is not in ISO-8859-1
      {"\xF0\x9F\x98\x80!", "?!"},        // nor is anything beyond the first plane
      {"a\xC3", "a?"},                    // a character cut off
      {"\xA4x", "?x"},                    // a continuation byte without a lead
      {"\xC1\x81", "?"},                  // an overlong form of 'A'
      {"", ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(SimLatin1(c.utf8), c.latin1) << c.utf8;
}

// Printable ASCII or one of the German letters of ISO-8859-1: a byte 0xC3
// (the lead of a German letter in UTF-8) or a control character would show
// a text stored in UTF-8 or cut inside a character.
bool WholeLatin1Characters(const std::string &text) {
  for (char c : text) {
    unsigned char b = static_cast<unsigned char>(c);
    bool german = b == 0xC4 || b == 0xD6 || b == 0xDC || b == 0xE4 || b == 0xF6 || b == 0xFC || b == 0xDF;
    if (!german && (b < 0x20 || b > 0x7E))
      return false;
  }
  return true;
}

TEST(SimCodePage, EveryTextOfTheDictionaryAndTheInterfaces) {
  SimFileDir dir("simtext");
  std::string file = dir.File("texts.db");
  std::string error;
  ASSERT_TRUE(SimControlCreateDatabase(file, "46C", &error)) << error;
  SimDb db;
  ASSERT_TRUE(db.Open(file, false, &error)) << error;

  size_t texts = 0, german = 0;
  SimStatement fields(db, "SELECT tabname, fieldname, langu, fieldtext, reptext, scrtext_s, scrtext_m, "
                          "scrtext_l FROM sim_dd_field_text");
  while (fields.Row()) {
    std::string where = fields.Text(0) + "-" + fields.Text(1) + " " + fields.Text(2);
    std::string longText = fields.Text(3);
    const size_t widths[] = {60, 55, 10, 20, 40};
    for (int column = 3; column <= 7; ++column) {
      std::string text = fields.Text(column);
      ++texts;
      EXPECT_TRUE(WholeLatin1Characters(text)) << where << ": " << text;
      EXPECT_LE(text.size(), widths[column - 3]) << where;
      // Every short text is the long text cut to its width in characters.
      EXPECT_EQ(text, longText.substr(0, widths[column - 3])) << where;
    }
    german += longText.find_first_of("\xC4\xD6\xDC\xE4\xF6\xFC\xDF") != std::string::npos;
  }
  SimStatement parameters(db, "SELECT funcname, parameter, stext FROM sim_function_param_text");
  while (parameters.Row()) {
    ++texts;
    EXPECT_TRUE(WholeLatin1Characters(parameters.Text(2))) << parameters.Text(0) << " " << parameters.Text(1);
  }
  EXPECT_GT(texts, 500u);
  EXPECT_GT(german, 20u); // German letters are there, one byte each

  // The text that UTF-8 would cut inside its last character.
  SimStatement forcurkey(db, "SELECT scrtext_s, scrtext_l FROM sim_dd_field_text WHERE tabname = 'SBOOK' "
                             "AND fieldname = 'FORCURKEY' AND langu = 'D'");
  ASSERT_TRUE(forcurkey.Row());
  EXPECT_EQ(forcurkey.Text(0), "Zahlungsw\xE4");
  EXPECT_EQ(forcurkey.Text(1), "Zahlungsw\xE4hrung");
}

} // namespace
