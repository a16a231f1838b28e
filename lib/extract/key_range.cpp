#include "extract/key_range.h"

#include "core/error.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

namespace {

// Numbers are right-aligned in their columns; everything else is
// left-aligned, and blanks behind a text carry nothing in a comparison.
bool isNumber(char type) { return type != '\0' && std::strchr("PIsb8aeF", type) != nullptr; }

// Floating-point keys are written rounded: no literal names them exactly.
bool isFloat(char type) { return type == 'F' || type == 'a' || type == 'e'; }

std::string columnText(const char *column, uint32_t length, char type) {
  std::string text(column, length);
  text.erase(text.find_last_not_of(' ') + 1);
  if (isNumber(type))
    text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
  return text;
}

// 'text' with every quote doubled.
std::string literal(const std::string &text) {
  std::string quoted = "'";
  for (char c : text) {
    quoted += c;
    if (c == '\'')
      quoted += '\'';
  }
  return quoted + "'";
}

// key compared with value as the key sorts: the first `op` decides, the
// last field with lastOp (">=" for an inclusive lower bound).
std::string compare(const std::vector<KeyField> &key, const KeyValue &value, const char *op,
                    const char *lastOp) {
  std::string condition;
  for (size_t i = 0; i < key.size(); ++i) {
    std::string term;
    for (size_t j = 0; j < i; ++j)
      term += key[j].name + " = " + literal(value[j]) + " AND ";
    term += key[i].name + (i + 1 == key.size() ? lastOp : op) + literal(value[i]);
    condition += (condition.empty() ? "( " : " OR ( ") + term + " )";
  }
  return condition;
}

// Reads single rows of the key fields: row n's key, or none past the end.
class KeyProbe {
public:
  KeyProbe(Session *session, const std::vector<KeyField> &key) : session_(session), key_(key) {}
  ~KeyProbe() { DataTableDestroy(table_); }
  KeyProbe(const KeyProbe &) = delete;
  KeyProbe &operator=(const KeyProbe &) = delete;

  // A budget of one byte asks for one row per call.
  bool open(const std::string &table, const std::string &condition) {
    std::vector<const char *> names;
    for (const KeyField &field : key_)
      names.push_back(field.name.c_str());
    names.push_back(nullptr);
    table_ = DataTableCreate(session_, table.c_str(), names.data(), 1);
    return table_ && DataTableSetCondition(table_, condition.c_str());
  }

  // false after a failure; *found false past the last row.
  bool at(uint32_t n, bool *found, KeyValue *value) {
    ErrorSet(0);
    char *row = DataTableGetRow(table_, n);
    if (!row) {
      *found = false;
      return ErrorGetLast() == 0;
    }
    *found = true;
    return KeyRangeValueOf(table_, row, key_, value);
  }

private:
  Session *session_;
  const std::vector<KeyField> &key_;
  DataTable *table_ = nullptr;
};

// The number of rows: doubling until a row is missing, then halving
// between the last row found and the first missing one.
bool countRows(KeyProbe &probe, uint32_t *rows) {
  constexpr uint32_t kMost = 0x7FFFFFFFu; // ROWSKIPS is a 4-byte integer
  KeyValue ignored;
  bool found = false;
  if (!probe.at(1, &found, &ignored))
    return false;
  if (!found) {
    *rows = 0;
    return true;
  }
  uint32_t low = 1, high = 2;
  while (true) {
    if (!probe.at(high, &found, &ignored))
      return false;
    if (!found)
      break;
    low = high;
    if (high == kMost) {
      *rows = kMost;
      return true;
    }
    high = high > kMost / 2 ? kMost : high * 2;
  }
  while (high - low > 1) {
    uint32_t middle = low + (high - low) / 2;
    if (!probe.at(middle, &found, &ignored))
      return false;
    (found ? low : high) = middle;
  }
  *rows = low;
  return true;
}

// One range holding every row, the others empty: keys no condition names.
void oneRange(uint32_t parts, std::vector<KeyRange> *ranges) {
  ranges->assign(parts, KeyRange());
  for (uint32_t i = 1; i < parts; ++i)
    (*ranges)[i].empty = true;
}

} // namespace

std::string KeyRangeCondition(const std::vector<KeyField> &key, const KeyValue *from, bool inclusive,
                              const KeyValue *end) {
  std::string lower = from ? compare(key, *from, " > ", inclusive ? " >= " : " > ") : std::string();
  std::string upper = end ? compare(key, *end, " < ", " < ") : std::string();
  return KeyRangeAnd(lower, upper);
}

std::string KeyRangeConditionOf(const std::vector<KeyField> &key, const KeyRange &range) {
  return KeyRangeCondition(key, range.hasFirst ? &range.first : nullptr, true,
                           range.hasEnd ? &range.end : nullptr);
}

std::string KeyRangeAnd(const std::string &a, const std::string &b) {
  if (a.empty() || b.empty())
    return a.empty() ? b : a;
  return "( " + a + " ) AND ( " + b + " )";
}

bool KeyRangeNameable(const std::vector<KeyField> &key, const KeyValue &value) {
  if (value.size() != key.size())
    return false;
  for (size_t i = 0; i < key.size(); ++i) {
    if (isFloat(key[i].type) || (isNumber(key[i].type) && value[i].find('*') != std::string::npos))
      return false;
    if (literal(value[i]).size() > kDataTableConditionLineMax)
      return false;
  }
  return true;
}

bool KeyRangeValueOf(DataTable *dataTable, const char *row, const std::vector<KeyField> &key,
                     KeyValue *value) {
  value->clear();
  for (const KeyField &field : key) {
    const Element *element = StructureFindElement(dataTable->rowStructure, field.name.c_str());
    if (!element)
      return false;
    value->push_back(columnText(row + element->offset, element->length, field.type));
  }
  return true;
}

bool KeyRangeSplit(Session *session, const std::string &table, const std::vector<KeyField> &key,
                   const std::string &condition, uint32_t parts, std::vector<KeyRange> *ranges) {
  ranges->clear();
  if (parts == 0 || key.empty()) {
    ErrorSet(kErrorDataTableArgument);
    return false;
  }
  bool floats = std::any_of(key.begin(), key.end(), [](const KeyField &f) { return isFloat(f.type); });
  if (parts == 1 || floats) {
    oneRange(parts, ranges);
    return true;
  }
  KeyProbe probe(session, key);
  uint32_t rows = 0;
  if (!probe.open(table, condition) || !countRows(probe, &rows))
    return false;
  // Row number of the first row of range i (from 0); rows + 1 past the last.
  auto start = [&](uint32_t i) { return static_cast<uint32_t>(uint64_t{i} * rows / parts) + 1; };
  std::vector<std::optional<KeyValue>> firsts(parts + 1);
  for (uint32_t i = 1; i < parts; ++i) {
    uint32_t n = start(i);
    if (n > rows)
      continue;
    KeyValue value;
    bool found = false;
    if (!probe.at(n, &found, &value))
      return false;
    if (!found || !KeyRangeNameable(key, value)) {
      oneRange(parts, ranges);
      return true;
    }
    firsts[i] = std::move(value);
  }
  ranges->assign(parts, KeyRange());
  for (uint32_t i = 0; i < parts; ++i) {
    KeyRange &range = (*ranges)[i];
    range.empty = start(i) == start(i + 1);
    if (i > 0 && firsts[i]) {
      range.hasFirst = true;
      range.first = *firsts[i];
    }
    if (i + 1 < parts && firsts[i + 1]) {
      range.hasEnd = true;
      range.end = *firsts[i + 1];
    }
  }
  return true;
}
