/*
 * Turns field texts into delimited, CSV or JSON-lines text. RowWriterCreate works out once the
 * piece written before each field (the delimiter, or "{" or "," with the JSON key), the row end
 * and the header line. RowWriterAppendField and RowWriterAppendValue append before[index] and then
 * the text, and RowWriterEndRow closes the row, so a row's fields must be appended from index 0 in
 * order before its end.
 */
#include "tools/row_writer.h"

#include "core/json.h"

#include <cstring>

namespace {

constexpr char kQuote = '"';

// text in CSV: in quotes, each quote doubled, when it holds one of the
// trigger characters; as it is otherwise.
void appendCsv(const char *triggers, std::string_view text, std::string &out) {
  if (text.find_first_of(triggers) == std::string_view::npos) {
    out.append(text);
    return;
  }
  out += kQuote;
  // Each turn copies the text up to and including the next quote, adds a second quote, then drops
  // what it copied.
  for (size_t quote; (quote = text.find(kQuote)) != std::string_view::npos; text.remove_prefix(quote + 1)) {
    out.append(text.substr(0, quote + 1));
    out += kQuote;
  }
  out.append(text);
  out += kQuote;
}

// text from ISO-8859-1, R/3's code page, as a JSON string in UTF-8.
void appendJson(std::string_view text, std::string &out) { JsonAppendString(text, JsonSource::kLatin1, out); }

// text as format writes a field or a field name.
void appendText(const RowWriter &writer, std::string_view text, std::string &out) {
  // Every enumerator returns; no other value is handled.
  switch (writer.format) {
  case kRowFormatDelimited:
    out.append(text);
    return;
  case kRowFormatCsv:
    appendCsv(writer.quoteTrigger, text, out);
    return;
  case kRowFormatJsonl:
    appendJson(text, out);
    return;
  }
}

} // namespace

bool RowFormatFromName(std::string_view name, RowFormat *format) {
  static constexpr struct {
    const char *name;
    RowFormat format;
  } kNames[] = {{"delimited", kRowFormatDelimited}, {"csv", kRowFormatCsv}, {"jsonl", kRowFormatJsonl}};
  for (const auto &known : kNames)
    if (name == known.name) {
      *format = known.format;
      return true;
    }
  return false;
}

const char *RowFormatDelimiterProblem(RowFormat format, std::string_view delimiter) {
  if (format != kRowFormatCsv)
    return nullptr;
  // Only CSV has rules for its delimiter: one byte, and not a quote, CR or LF.
  if (delimiter.size() != 1 || delimiter[0] == kQuote || delimiter[0] == '\r' || delimiter[0] == '\n')
    return "--format csv takes a delimiter of one character other than '\"', CR and LF";
  return nullptr;
}

RowWriter RowWriterCreate(RowFormat format, std::string_view delimiter, std::string_view lineEnd,
                          const std::vector<std::string> &names) {
  // rowEnd starts as the line end; for JSON the closing brace is put in front of it below.
  RowWriter writer{format, {}, std::string(lineEnd), {}, {}};
  // The delimiter's first byte (a quote when there is none), the quote, CR and LF, ended by a NUL
  // so that find_first_of can read them as a C string; the five bytes fill quoteTrigger.
  const char triggers[] = {delimiter.empty() ? kQuote : delimiter[0], kQuote, '\r', '\n', '\0'};
  std::memcpy(writer.quoteTrigger, triggers, sizeof triggers);
  bool json = format == kRowFormatJsonl;
  for (size_t i = 0; i < names.size(); ++i) {
    // Example for names A and B: delimited with ";" gives "" and ";", and JSON gives {"A": and
    // ,"B":.
    std::string piece = json ? std::string(i ? "," : "{") : std::string(i ? delimiter : "");
    if (json) {
      appendJson(names[i], piece);
      piece += ':';
    }
    writer.before.push_back(piece);
  }
  if (json)
    writer.rowEnd.insert(0, names.empty() ? "{}" : "}");
  // JSON gets no header line, so RowWriterAppendHeader appends nothing for it; with no names the
  // header is only the line end.
  for (size_t i = 0; !json && i < names.size(); ++i) {
    writer.headerLine.append(writer.before[i]);
    appendText(writer, names[i], writer.headerLine);
  }
  if (!json)
    writer.headerLine.append(lineEnd);
  return writer;
}

void RowWriterAppendHeader(const RowWriter &writer, std::string &out) { out.append(writer.headerLine); }

void RowWriterAppendField(const RowWriter &writer, size_t index, std::string_view text, std::string &out) {
  out.append(writer.before[index]);
  appendText(writer, text, out);
}

void RowWriterAppendValue(const RowWriter &writer, size_t index, TypedValueKind kind, std::string_view text,
                          std::string &out) {
  // Delimited output ignores the kind and writes the text as it is.
  if (kind == kTypedValueText || writer.format == kRowFormatDelimited)
    return RowWriterAppendField(writer, index, text, out);
  out.append(writer.before[index]);
  // A number is written bare; any other kind is written as null in JSON and as an empty field in
  // CSV.
  if (kind == kTypedValueNumber)
    out.append(text);
  else if (writer.format == kRowFormatJsonl)
    out.append("null");
}

void RowWriterEndRow(const RowWriter &writer, std::string &out) { out.append(writer.rowEnd); }
