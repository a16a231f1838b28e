#include "tools/row_writer.h"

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
  for (size_t quote; (quote = text.find(kQuote)) != std::string_view::npos; text.remove_prefix(quote + 1)) {
    out.append(text.substr(0, quote + 1));
    out += kQuote;
  }
  out.append(text);
  out += kQuote;
}

// text from ISO-8859-1 as a JSON string in UTF-8: a byte from 0x80 on is the
// code point of the same number, in two bytes; quote, backslash and the
// control characters below 0x20 escaped.
void appendJson(std::string_view text, std::string &out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += kQuote;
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
      } else if (byte >= 0x80) {
        out += static_cast<char>(0xC0 | (byte >> 6));
        out += static_cast<char>(0x80 | (byte & 0x3F));
      } else {
        out += c;
      }
    }
  }
  out += kQuote;
}

// text as format writes a field or a field name.
void appendText(const RowWriter &writer, std::string_view text, std::string &out) {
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
  if (delimiter.size() != 1 || delimiter[0] == kQuote || delimiter[0] == '\r' || delimiter[0] == '\n')
    return "--format csv takes a delimiter of one character other than '\"', CR and LF";
  return nullptr;
}

RowWriter RowWriterCreate(RowFormat format, std::string_view delimiter, std::string_view lineEnd,
                          const std::vector<std::string> &names) {
  RowWriter writer{format, {}, std::string(lineEnd), {}, {}};
  const char triggers[] = {delimiter.empty() ? kQuote : delimiter[0], kQuote, '\r', '\n', '\0'};
  std::memcpy(writer.quoteTrigger, triggers, sizeof triggers);
  bool json = format == kRowFormatJsonl;
  for (size_t i = 0; i < names.size(); ++i) {
    std::string piece = json ? std::string(i ? "," : "{") : std::string(i ? delimiter : "");
    if (json) {
      appendJson(names[i], piece);
      piece += ':';
    }
    writer.before.push_back(piece);
  }
  if (json)
    writer.rowEnd.insert(0, names.empty() ? "{}" : "}");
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

void RowWriterAppendValue(const RowWriter &writer, size_t index, RowValueKind kind, std::string_view text,
                          std::string &out) {
  if (kind == kRowValueText || writer.format == kRowFormatDelimited)
    return RowWriterAppendField(writer, index, text, out);
  out.append(writer.before[index]);
  if (kind == kRowValueNumber)
    out.append(text);
  else if (writer.format == kRowFormatJsonl)
    out.append("null");
}

void RowWriterEndRow(const RowWriter &writer, std::string &out) { out.append(writer.rowEnd); }
