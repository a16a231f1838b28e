#include "tools/table_schema.h"

#include <algorithm>

namespace {

// name as an SQL identifier: in double quotes, a quote inside it doubled.
std::string quoted(const std::string &name) {
  std::string text = "\"";
  for (char c : name) {
    text += c;
    if (c == '"')
      text += '"';
  }
  return text + "\"";
}

std::string varchar(uint32_t length) {
  return length == 0 ? std::string("VARCHAR") : "VARCHAR(" + std::to_string(length) + ")";
}

std::string columnType(const FieldType &field) {
  switch (field.type) {
  case 'P': {
    uint32_t digits = std::max(field.length, 1u);
    return "DECIMAL(" + std::to_string(digits) + "," + std::to_string(std::min(field.decimals, digits)) + ")";
  }
  case 'I':
    return "INTEGER";
  case 's':
  case 'b': // 0 to 255: no single-byte type holds that in both tools
    return "SMALLINT";
  case '8':
    return "BIGINT";
  case 'F':
  case 'a':
  case 'e':
    return "DOUBLE";
  case 'D':
    return "DATE";
  case 'T':
    return "TIME";
  case 'X':
    return varchar(2 * field.intLength);
  default:
    return varchar(field.length);
  }
}

// The key's columns when every key field is written, else none: a key of
// some of them could refuse rows that differ only in a field left out.
std::vector<std::string> keyOf(const std::vector<const FieldType *> &columns, const std::vector<FieldType> &fields) {
  std::vector<std::string> key;
  for (const FieldType &field : fields) {
    if (!field.key)
      continue;
    if (std::none_of(columns.begin(), columns.end(),
                     [&](const FieldType *column) { return column->name == field.name; }))
      return {};
    key.push_back(field.name);
  }
  return key;
}

} // namespace

std::string TableSchemaText(const std::string &table, const std::vector<const FieldType *> &columns,
                            const std::vector<FieldType> &fields) {
  std::string text = "CREATE TABLE " + quoted(table) + " (";
  const char *separator = "\n  ";
  for (const FieldType *column : columns) {
    text += separator + quoted(column->name) + " " + columnType(*column);
    separator = ",\n  ";
  }
  std::vector<std::string> key = keyOf(columns, fields);
  if (!key.empty()) {
    text += separator + std::string("PRIMARY KEY (");
    for (size_t i = 0; i < key.size(); ++i)
      text += (i ? ", " : "") + quoted(key[i]);
    text += ")";
  }
  return text + "\n);\n";
}
