// Test helpers for RFC_READ_TABLE on the simulated system, through the
// operations of core/rfc_binding.h: one call with its imports and tables,
// and the rows of a table decoded from its text columns.
//
// Owns: nothing after a call returns; the internal tables of a call are
// deleted before it returns and results are plain values.
#ifndef VORTEL_TESTS_SUPPORT_READ_TABLE_CALL_H
#define VORTEL_TESTS_SUPPORT_READ_TABLE_CALL_H

#include "tests/support/rfc_client.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

// RFC_DB_FLD and RFC_DB_OPT as a client installs them.
inline RfcTypeHandle DbFieldType() {
  return Install("RFC_DB_FLD", {{"FIELDNAME", kRfcTypeChar, 30},
                                {"OFFSET", kRfcTypeNumText, 6},
                                {"LENGTH", kRfcTypeNumText, 6},
                                {"TYPE", kRfcTypeChar, 1},
                                {"FIELDTEXT", kRfcTypeChar, 60}});
}
inline RfcTypeHandle DbOptionType() { return Install("RFC_DB_OPT", {{"TEXT", kRfcTypeChar, 72}}); }

struct ReadRequest {
  std::string table;
  std::vector<std::string> fields;  // FIELDNAME rows; empty: every field
  std::vector<std::string> options; // OPTIONS lines
  char delimiter = ' ';
  bool noData = false;
  int32_t skip = 0;
  int32_t count = 0;
  uint32_t lineLength = 512; // of the receiving DATA table (rows untyped)
};

struct FieldRow {
  std::string name;
  int offset, length;
  std::string type, text;
};

struct ReadResult {
  int result = -1; // of RfcCallReceive
  std::string key; // exception or error key when result is not 0
  std::string message;
  std::vector<FieldRow> fields;
  std::vector<std::string> lines;
};

inline ReadResult ReadTable(RfcHandle handle, const ReadRequest &r) {
  static RfcTypeHandle fieldType = DbFieldType();
  static RfcTypeHandle optionType = DbOptionType();
  TestTable fields("FIELDS", 103), options("OPTIONS", 72), data("DATA", r.lineLength);
  for (const std::string &f : r.fields)
    fields.Append(Fixed(f, 103));
  for (const std::string &o : r.options)
    options.Append(Fixed(o, 72));
  std::string table = Fixed(r.table, 30);
  char delimiter = r.delimiter, noData = r.noData ? 'X' : ' ';
  int32_t skip = r.skip, count = r.count;
  RfcParameter sending[] = {{"QUERY_TABLE", 11, kRfcTypeChar, 30, &table[0]},
                            {"DELIMITER", 9, kRfcTypeChar, 1, &delimiter},
                            {"NO_DATA", 7, kRfcTypeChar, 1, &noData},
                            {"ROWSKIPS", 8, kRfcTypeInt, 4, &skip},
                            {"ROWCOUNT", 8, kRfcTypeInt, 4, &count},
                            {}};
  RfcParameter receiving[] = {{}};
  RfcTable tables[] = {{"OPTIONS", 7, optionType, 72, options.itab, 0, 0},
                       {"FIELDS", 6, fieldType, 103, fields.itab, 0, 0},
                       {"DATA", 4, 0, r.lineLength, data.itab, 0, 0},
                       {}};
  char *exception = nullptr;
  ReadResult out;
  out.result = RfcCallReceive(handle, "RFC_READ_TABLE", sending, receiving, tables, &exception);
  if (out.result != kRfcOk) {
    out.key = exception != nullptr ? exception : LastKey();
    out.message = LastMessage();
    return out;
  }
  for (uint32_t i = 1; i <= fields.Fill(); ++i) {
    std::string row = fields.Line(i);
    out.fields.push_back({FieldText(row, 0, 30), std::stoi(row.substr(30, 6)),
                          std::stoi(row.substr(36, 6)), FieldText(row, 42, 1),
                          FieldText(row, 43, 60)});
  }
  for (uint32_t i = 1; i <= data.Fill(); ++i)
    out.lines.push_back(data.Line(i));
  return out;
}

// A packed number's bytes (a value of a BAPI structure) as text with its
// decimals and a trailing minus, as R/3 writes a number into text.
inline std::string PackedText(const std::string &bytes, int decimals) {
  std::string digits;
  for (size_t i = 0; i < bytes.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    digits += static_cast<char>('0' + (b >> 4));
    if (i + 1 < bytes.size())
      digits += static_cast<char>('0' + (b & 0x0F));
  }
  bool negative = !bytes.empty() && (static_cast<unsigned char>(bytes.back()) & 0x0F) == 0x0D;
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - decimals - 1));
  if (decimals > 0)
    digits.insert(digits.size() - decimals, ".");
  return negative ? digits + "-" : digits;
}

// The rows of a read, each as field name -> the text at the field's OFFSET
// and LENGTH without the blanks around it.
using TextRow = std::map<std::string, std::string>;
inline std::vector<TextRow> DecodeRows(const ReadResult &read) {
  std::vector<TextRow> rows;
  for (const std::string &line : read.lines) {
    TextRow row;
    for (const FieldRow &f : read.fields) {
      std::string text = line.substr(f.offset, f.length);
      size_t start = text.find_first_not_of(' ');
      size_t end = text.find_last_not_of(' ');
      row[f.name] = start == std::string::npos ? "" : text.substr(start, end - start + 1);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// Every row of table (client of the connection), delimited by '|'.
inline std::vector<TextRow> AllRows(RfcHandle handle, const std::string &table,
                                    std::vector<std::string> options = {}) {
  ReadRequest r;
  r.table = table;
  r.delimiter = '|';
  r.options = std::move(options);
  ReadResult read = ReadTable(handle, r);
  EXPECT_EQ(read.result, kRfcOk) << read.key << " " << read.message;
  return DecodeRows(read);
}

#endif
