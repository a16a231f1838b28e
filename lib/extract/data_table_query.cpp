// The table extraction's condition (declared in extract/data_table.h): the
// WHERE condition in OPTIONS lines.
#include "extract/data_table.h"

#include "core/allocator.h"
#include "core/error.h"
#include "dictionary/table.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Characters of a long word that its refusal quotes.
constexpr size_t kQuotedStart = 20;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The words of condition: runs of characters between blanks, where a quoted
// literal ('...' with '' for a quote, or `...`) with its blanks belongs to
// the word around it.
std::vector<std::string_view> conditionWords(std::string_view condition) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < condition.size()) {
    if (isBlank(condition[i])) {
      ++i;
      continue;
    }
    size_t start = i;
    char quote = '\0';
    for (; i < condition.size(); ++i) {
      char c = condition[i];
      if (quote) {
        if (c == quote && i + 1 < condition.size() && condition[i + 1] == quote)
          ++i; // a doubled quote stands for one inside the literal
        else if (c == quote)
          quote = '\0';
      } else if (c == '\'' || c == '`') {
        quote = c;
      } else if (isBlank(c)) {
        break;
      }
    }
    words.push_back(condition.substr(start, i - start));
  }
  return words;
}

// The first word no line can hold, or nothing (an empty view).
std::string_view firstLongWord(const std::vector<std::string_view> &words) {
  for (std::string_view word : words)
    if (word.size() > kDataTableConditionLineMax)
      return word;
  return {};
}

// Packs the words into lines of at most 72 characters, one blank between
// two words of a line; every word fits a line.
std::vector<std::string> conditionLines(const std::vector<std::string_view> &words) {
  std::vector<std::string> lines;
  for (std::string_view word : words) {
    if (!lines.empty() && lines.back().size() + 1 + word.size() <= kDataTableConditionLineMax) {
      lines.back() += ' ';
      lines.back() += word;
    } else {
      lines.emplace_back(word);
    }
  }
  return lines;
}

} // namespace

namespace {

int checkCondition(const char *condition, char *reason, size_t reasonSize) {
  std::string_view word = condition ? firstLongWord(conditionWords(condition)) : std::string_view();
  if (condition && word.empty())
    return 1;
  if (reason && reasonSize > 0) {
    if (!condition)
      std::snprintf(reason, reasonSize, "no condition");
    else
      std::snprintf(reason, reasonSize,
                    "the condition holds a word or quoted literal of %zu characters (\"%.*s...\"); "
                    "RFC_READ_TABLE takes the condition in lines of at most %u characters and a word "
                    "cannot be split between lines",
                    word.size(), static_cast<int>(kQuotedStart), word.data(),
                    static_cast<unsigned>(kDataTableConditionLineMax));
  }
  ErrorSet(kErrorDataTableArgument);
  return 0;
}

int setCondition(DataTable *dataTable, const char *condition) {
  std::vector<std::string_view> words = conditionWords(condition);
  if (!firstLongWord(words).empty()) {
    ErrorSet(kErrorDataTableArgument);
    return 0;
  }
  Table *options = FunctionFindTable(dataTable->function, "OPTIONS");
  if (!options && !words.empty()) {
    ErrorSet(kErrorDataTableNotFound);
    return 0;
  }
  dataTable->blockStart = 0;
  dataTable->blockRows = 0;
  if (!options)
    return 1;
  bool stored = TableClear(options) != 0;
  uint32_t row = 0;
  for (const std::string &line : conditionLines(words))
    stored = stored && TableSetFieldText(options, line.c_str(), ++row, "TEXT") != 0;
  if (!stored) {
    TableClear(options);
    ErrorSet(kErrorDataTableAlloc);
    return 0;
  }
  return 1;
}

} // namespace

int DataTableCheckCondition(const char *condition, char *reason, size_t reasonSize) {
  int checked = AllocatorContainNoMemory(-1, kErrorAllocatorAlloc,
                                         [&] { return checkCondition(condition, reason, reasonSize); });
  if (checked >= 0)
    return checked;
  if (reason && reasonSize > 0)
    std::snprintf(reason, reasonSize, "no memory to check the condition");
  return 0;
}

int DataTableSetCondition(DataTable *dataTable, const char *condition) {
  if (!dataTable || !condition) {
    ErrorSet(kErrorDataTableArgument);
    return 0;
  }
  // The lines are built with the standard library's containers.
  int stored = AllocatorContainNoMemory(-1, kErrorAllocatorAlloc, [&] { return setCondition(dataTable, condition); });
  if (stored >= 0)
    return stored;
  TableClear(FunctionFindTable(dataTable->function, "OPTIONS"));
  ErrorSet(kErrorDataTableAlloc);
  return 0;
}
