// Where a resumed output file goes on (tools/resume_point.h): the bytes
// kept (whole lines), the last row's fields read back in each format, a
// header alone, and lines that are no row.
#include "tools/resume_point.h"

#include "tests/support/vortel_process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

TEST(ResumePointParse, JsonObjects) {
  const struct {
    const char *line;
    bool parsed;
    Texts texts;
    std::vector<bool> nulls;
  } kCases[] = {
      {R"({"A":"x","B":12.50,"C":null})", true, {"x", "12.50", ""}, {false, false, true}},
      {R"({"A":"q\"b\\s\/ \n\t"})", true, {"q\"b\\s/ \n\t"}, {false}},
      {R"({"A":"\u00e9\u0041"})", true, {"\xC3\xA9" "A"}, {false}},
      {R"({"A":"\ud83d\ude00"})", true, {"\xF0\x9F\x98\x80"}, {false}},
      {R"({"A":"a,b}"})", true, {"a,b}"}, {false}},
      {R"({})", true, {}, {}},
      {R"({"A":"x")", false, {"x"}, {false}},
      {R"({"A":"x"} )", false, {"x"}, {false}},
      {R"({"A":"\x"})", false, {}, {}},
      {R"(["A"])", false, {}, {}},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.line);
    Texts texts;
    std::vector<bool> nulls;
    ASSERT_EQ(ResumePointParseJson(c.line, &texts, &nulls), c.parsed);
    if (c.parsed) {
      EXPECT_EQ(texts, c.texts);
      EXPECT_EQ(nulls, c.nulls);
    }
  }
}

TEST(ResumePointParse, CsvRecords) {
  const struct {
    const char *line;
    char delimiter;
    bool parsed;
    Texts texts;
  } kCases[] = {
      {"a,b,", ',', true, {"a", "b", ""}},
      {"\"a,b\",\"say \"\"hi\"\"\",c", ',', true, {"a,b", "say \"hi\"", "c"}},
      {"a;\"b;c\"", ';', true, {"a", "b;c"}},
      {"\"open,b", ',', false, {}},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.line);
    Texts texts;
    ASSERT_EQ(ResumePointParseCsv(c.line, c.delimiter, &texts), c.parsed);
    if (c.parsed) {
      EXPECT_EQ(texts, c.texts);
    }
  }
}

// The bytes kept are those up to the last line end; a part of a row behind
// it goes, and a header alone is no row.
TEST(ResumePointRead, WholeLinesAndTheLastRow) {
  TempDir dir;
  const std::string path = dir.file("out.txt");
  const std::string header = "A|B\n";
  const struct {
    const char *title;
    std::string bytes;
    bool crlf;
    uint64_t keep;
    bool hasRow;
    Texts texts;
  } kCases[] = {
      {"empty", "", false, 0, false, {}},
      {"part of the header", "A|", false, 0, false, {}},
      {"the header alone", header, false, 4, false, {}},
      {"the header and part of a row", header + "1|x", false, 4, false, {}},
      {"rows and part of one", header + "1|x\n2|y\n3", false, 12, true, {"2", "y"}},
      {"rows whole", header + "1|x\n2|y\n", false, 12, true, {"2", "y"}},
      {"crlf", "A|B\r\n1|x\r\n2|", true, 10, true, {"1", "x"}},
      {"a long last row", header + "1|" + std::string(200000, 'z') + "\n", false, 200007, true,
       {"1", std::string(200000, 'z')}},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.title);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
    ResumePoint point;
    std::string problem;
    ASSERT_TRUE(ResumePointRead(path, kRowFormatDelimited, "|", c.crlf, c.crlf ? "A|B\r\n" : header, 2, &point,
                                &problem))
        << problem;
    EXPECT_TRUE(point.exists);
    EXPECT_EQ(point.keep, c.keep);
    EXPECT_EQ(point.hasRow, c.hasRow);
    if (c.hasRow) {
      EXPECT_EQ(point.texts, c.texts);
    }
  }
  ResumePoint point;
  std::string problem;
  EXPECT_TRUE(ResumePointRead(dir.file("none.txt"), kRowFormatDelimited, "|", false, "", 2, &point, &problem));
  EXPECT_FALSE(point.exists) << "a file that is not there is started";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "1|x|y\n";
  EXPECT_FALSE(ResumePointRead(path, kRowFormatDelimited, "|", false, "", 2, &point, &problem));
  EXPECT_NE(problem.find("is no row of 2 fields"), std::string::npos) << problem;
}

} // namespace
