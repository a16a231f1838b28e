// The row writer: each format's rows and header for texts that need
// quoting, escaping or conversion, line ends, and the delimiters CSV takes.
#include "tools/row_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

// The header (when asked for) and every row, written into one buffer.
std::string Write(RowFormat format, const char *delimiter, const char *lineEnd, const Texts &names,
                  const std::vector<Texts> &rows, bool header) {
  // A fresh writer for each call, so no state carries over between cases; the names serve both as
  // the header and as the JSON keys.
  RowWriter writer = RowWriterCreate(format, delimiter, lineEnd, names);
  std::string out;
  // The header goes into the buffer before any row, and only when the case asks for it.
  if (header)
    RowWriterAppendHeader(writer, out);
  for (const Texts &row : rows) {
    // Each field carries its index, which the writer pairs with names[i] for JSON keys; in the
    // delimited case the row {"", latin1} comes out as "|" plus the text.
    for (size_t i = 0; i < row.size(); ++i)
      RowWriterAppendField(writer, i, row[i], out);
    // Ending the row adds the line end, and for JSON lines the closing brace; the empty row {} in
    // the last case yields "{}\n".
    RowWriterEndRow(writer, out);
  }
  return out;
}

TEST(RowWriter, FormatsRowsAndHeaders) {
  // Single bytes above 0x7F. Delimited and CSV output copy them unchanged, while JSON lines turns
  // each into two UTF-8 bytes, for example 0xFC into C3 BC.
  const std::string latin1 = "M\xFCller \xE4\xDF\x80\xFF"; // Müller äß, U+0080, ÿ
  const struct {
    const char *title;
    RowFormat format;
    const char *delimiter;
    const char *lineEnd;
    Texts names;
    std::vector<Texts> rows;
    bool header;
    std::string expected;
  } kCases[] = {
      {"delimited texts stay as they are", kRowFormatDelimited, "|", "\n", {"A", "B"},
       {{"x|y", "say \"hi\"\nthere"}, {"", latin1}}, true,
       "A|B\nx|y|say \"hi\"\nthere\n|" + latin1 + "\n"},
      {"CSV quotes only what needs it", kRowFormatCsv, ",", "\n", {"A", "B", "C"},
       {{"plain", "", "a,b"}, {"say \"hi\"", "line\nfeed", "cr\rhere"}, {"\"", "a|b", latin1}}, false,
       "plain,,\"a,b\"\n\"say \"\"hi\"\"\",\"line\nfeed\",\"cr\rhere\"\n\"\"\"\",a|b," + latin1 + "\n"},
      {"CSV with its own delimiter, header and CR LF", kRowFormatCsv, ";", "\r\n", {"A", "B;C"},
       {{"a,b", "a;b"}}, true, "A;\"B;C\"\r\na,b;\"a;b\"\r\n"},
      {"JSON lines: keys, UTF-8, escapes", kRowFormatJsonl, "|", "\n", {"NAME", "NOTE"},
       {{latin1, "q\"b\\s/\n\r\t\b\f\x01\x1F\x7F|"}, {"", ""}}, true,
       "{\"NAME\":\"M\xC3\xBCller \xC3\xA4\xC3\x9F\xC2\x80\xC3\xBF\",\"NOTE\":\"q\\\"b\\\\s/\\n\\r\\t\\b\\f\\u0001"
       "\\u001f\x7F|\"}\n{\"NAME\":\"\",\"NOTE\":\"\"}\n"},
      {"JSON lines with CR LF", kRowFormatJsonl, ",", "\r\n", {"A"}, {{"1"}, {"2"}}, false,
       "{\"A\":\"1\"}\r\n{\"A\":\"2\"}\r\n"},
      {"JSON lines without fields", kRowFormatJsonl, ",", "\n", {}, {{}}, false, "{}\n"},
  };
  for (const auto &c : kCases) {
    // All cases share one EXPECT, so the trace puts the case title on any failure.
    SCOPED_TRACE(c.title);
    EXPECT_EQ(Write(c.format, c.delimiter, c.lineEnd, c.names, c.rows, c.header), c.expected);
  }
}

TEST(RowWriter, FormatNamesAndDelimiters) {
  RowFormat format = kRowFormatDelimited;
  EXPECT_TRUE(RowFormatFromName("csv", &format));
  EXPECT_EQ(format, kRowFormatCsv);
  EXPECT_TRUE(RowFormatFromName("jsonl", &format));
  EXPECT_EQ(format, kRowFormatJsonl);
  EXPECT_TRUE(RowFormatFromName("delimited", &format));
  EXPECT_EQ(format, kRowFormatDelimited);
  // Only the exact lower-case names are accepted: other letter case, a shorter name, an empty name
  // or a trailing blank are all refused.
  for (const char *name : {"CSV", "json", "", "csv "})
    EXPECT_FALSE(RowFormatFromName(name, &format)) << name;
  // A refused name leaves the output alone, so it still holds the last accepted format.
  EXPECT_EQ(format, kRowFormatDelimited);

  for (const char *delimiter : {",", ";", "|", "\t"})
    EXPECT_EQ(RowFormatDelimiterProblem(kRowFormatCsv, delimiter), nullptr) << delimiter;
  // A quote, a line-end character, a multi-character delimiter or an empty one each gets a
  // non-null result.
  for (const char *delimiter : {"\"", "\n", "\r", "::", ""})
    EXPECT_NE(RowFormatDelimiterProblem(kRowFormatCsv, delimiter), nullptr) << delimiter;
  // Only CSV checks its delimiter; the other formats take even a quote and newline.
  for (RowFormat other : {kRowFormatDelimited, kRowFormatJsonl})
    EXPECT_EQ(RowFormatDelimiterProblem(other, "\"::\n"), nullptr);
}

} // namespace
