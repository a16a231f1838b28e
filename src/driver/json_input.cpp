#include "driver/json_input.h"

#include "core/json.h"
#include "core/rfc_binding.h"
#include "core/string.h"
#include "dictionary/conversion.h"
#include "driver/import_value.h"
#include "driver/input_table.h"

#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

int refuse(std::FILE *err, const char *format, const char *first, const char *second = "",
           const char *third = "") {
  std::fprintf(err, format, first, second, third);
  return 0;
}

// Whether text is digits in the groups sizes give, sep between them
// ("2025-01-15" for 4, 2, 2 and '-').
bool isoForm(const std::string &text, std::initializer_list<size_t> sizes, char sep) {
  size_t at = 0;
  for (size_t size : sizes) {
    if (at > 0 && (at >= text.size() || text[at++] != sep))
      return false;
    for (size_t i = 0; i < size; ++i, ++at)
      if (at >= text.size() || text[at] < '0' || text[at] > '9')
        return false;
  }
  return at == text.size();
}

// The text a JSON value stands for in a field of RFC type code type: a
// string or a number as written (a date or time in ISO form without its
// separators); nothing for null (the field keeps its initial value); false
// after the message for any other kind or a NUL byte.
bool fieldText(const JsonValue &value, uint32_t type, const ValuePlace &place, std::FILE *err,
               std::optional<std::string> *text) {
  if (value.kind == JsonKind::kNull) {
    text->reset();
    return true;
  }
  if (value.kind != JsonKind::kString && value.kind != JsonKind::kNumber) {
    std::string what = std::string("is ") + JsonKindName(value.kind) + ", not a string, a number or null";
    ValueCheckReport(err, place, what.c_str());
    return false;
  }
  if (value.text.find('\0') != std::string::npos) {
    ValueCheckReport(err, place, "holds a NUL byte");
    return false;
  }
  std::string plain = value.text;
  bool iso = value.kind == JsonKind::kString &&
             ((type == kRfcTypeDate && isoForm(plain, {4, 2, 2}, '-')) ||
              (type == kRfcTypeTime && isoForm(plain, {2, 2, 2}, ':')));
  if (iso)
    plain.erase(type == kRfcTypeDate ? 7 : 5, 1).erase(type == kRfcTypeDate ? 4 : 2, 1);
  *text = std::move(plain);
  return true;
}

// A value given by -I for the parameter part of its name too.
bool givenByImport(const Request *requests, const std::string &name) {
  for (const Request *request = requests; request; request = request->next) {
    const char *dot = std::strchr(request->name, '.');
    size_t part = dot ? static_cast<size_t>(dot - request->name) : std::strlen(request->name);
    if (part == name.size() && StringCompareNoCaseAtMost(request->name, name.c_str(), part) == 0)
      return true;
  }
  return false;
}

bool givenByTableFile(const Request *requests, const std::string &name) {
  for (const Request *request = requests; request; request = request->next)
    if (request->readFile && StringCompareNoCase(request->name, name.c_str()) == 0)
      return true;
  return false;
}

// ASCII letters raised, as names are compared.
std::string upperName(const std::string &name) {
  std::string upper = name;
  for (char &c : upper)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

class Applier {
public:
  Applier(Function *function, const char *file, const JsonInputContext &context)
      : function_(function), file_(file), context_(context), err_(context.input.err) {}

  // One member of the document, or one row of a table member, as the
  // reader hands it on: the rows of a member come before the member itself
  // (then with its array empty). The first row of a member checks the
  // member as member() does, so that a member that is no table, or a table
  // that -T r= fills, stops the reading at once.
  int take(const std::string &name, const JsonValue &value, bool row) {
    if (name != current_) {
      current_ = name;
      rowsTable_ = nullptr;
      if (!noCaseTwin(name))
        return 0;
    }
    if (!row)
      return member(name, value);
    if (!rowsTable_) {
      JsonValue rows;
      rows.kind = JsonKind::kArray;
      if (!member(name, rows))
        return 0;
      rowsTable_ = FunctionFindTable(function_, name.c_str());
      if (!rowsTable_)
        return 0;
    }
    return this->row(rowsTable_, value);
  }

  int member(const std::string &name, const JsonValue &value) {
    if (name.find('\0') != std::string::npos)
      return refuse(err_, "ERROR: File %s names a parameter that holds a NUL byte.\n", file_);
    if (Parameter *parameter = FunctionFindImport(function_, name.c_str())) {
      if (givenByImport(context_.importRequests, name))
        return refuse(err_, "ERROR: Parameter %s is given both by -j and by -I.\n", parameter->name);
      return ParameterIsStructured(parameter) ? structure(parameter, value) : scalar(parameter, value);
    }
    if (Table *table = FunctionFindTable(function_, name.c_str())) {
      if (givenByTableFile(context_.tableRequests, name))
        return refuse(err_, "ERROR: Table %s is given both by -j and by -T r=.\n", table->name);
      return rows(table, value);
    }
    return refuse(err_, "ERROR: File %s names %s, which is no import or table parameter of %s.\n", file_,
                  name.c_str(), function_->name);
  }

private:
  int wrongShape(const ValuePlace &place, const JsonValue &value, const char *wanted) {
    std::string what = std::string("is ") + JsonKindName(value.kind) + ", not " + wanted;
    ValueCheckReport(err_, place, what.c_str());
    return 0;
  }

  int scalar(Parameter *parameter, const JsonValue &value) {
    const ValuePlace place{"parameter", parameter->name, nullptr};
    std::optional<std::string> text;
    if (!fieldText(value, parameter->type, place, err_, &text))
      return 0;
    return !text || ImportValueApply(function_, parameter->name, text->c_str(), context_.input);
  }

  int structure(Parameter *parameter, const JsonValue &value) {
    if (value.kind == JsonKind::kNull)
      return 1;
    if (value.kind != JsonKind::kObject)
      return wrongShape(ValuePlace{"parameter", parameter->name, nullptr}, value, "an object of its fields");
    if (!fieldTwins(value, std::string(" of parameter ") + parameter->name))
      return 0;
    for (size_t i = 0; i < value.keys.size(); ++i) {
      const Element *element = ImportValueElement(parameter, value.keys[i].c_str(), err_);
      if (!element)
        return 0;
      const ValuePlace place{"parameter", parameter->name, element->name};
      std::optional<std::string> text;
      if (!fieldText(value.items[i], element->type, place, err_, &text))
        return 0;
      std::string name = std::string(parameter->name) + '.' + element->name;
      if (text && !ImportValueApply(function_, name.c_str(), text->c_str(), context_.input))
        return 0;
    }
    return 1;
  }

  int rows(Table *table, const JsonValue &value) {
    const ValuePlace place{"table", table->name, nullptr};
    if (value.kind != JsonKind::kArray)
      return wrongShape(place, value, "an array of rows");
    for (const JsonValue &row : value.items)
      if (!this->row(table, row))
        return 0;
    return 1;
  }

  // One row object, appended after the table's rows. The row is made with
  // its first field's initial value first, so that a row of nulls or of no
  // fields is a row all the same.
  int row(Table *table, const JsonValue &value) {
    if (value.kind != JsonKind::kObject)
      return wrongShape(ValuePlace{"table", table->name, nullptr}, value, "an object of a row's fields");
    uint32_t number = TableGetRowCount(table) + 1;
    if (!fieldTwins(value, std::string(" of table ") + table->name + " in row " + std::to_string(number)))
      return 0;
    const Element *first = table->structure && table->structure->elements && table->structure->elements->head
                               ? static_cast<const Element *>(table->structure->elements->head->item)
                               : nullptr;
    if (!first)
      return refuse(err_, "ERROR: Table %s has no fields to fill.\n", table->name);
    std::vector<unsigned char> bytes(first->length);
    ConversionFillInitial(first->type, bytes.data(), bytes.size(), ' ');
    if (TableSetFieldBytes(table, bytes.data(), number, first->name) != 1)
      return refuse(err_, "%s", "ERROR: Error initializing input table parameters.\n");
    for (size_t i = 0; i < value.keys.size(); ++i) {
      const Element *element = StructureFindElement(table->structure, value.keys[i].c_str());
      if (!element)
        return refuse(err_, "ERROR: Table %s has no field %s.\n", table->name, value.keys[i].c_str());
      const ValuePlace place{"table", table->name, element->name};
      std::optional<std::string> text;
      if (!fieldText(value.items[i], element->type, place, err_, &text))
        return 0;
      bytes.assign(element->length, 0);
      if (text && !InputTableStoreValue(table, element, bytes.data(), text->c_str(), number, context_.input))
        return 0;
    }
    return 1;
  }

  // Names do not depend on case: a member named again in another case is
  // one member given twice. false after the message.
  bool noCaseTwin(const std::string &name) {
    auto [at, fresh] = names_.emplace(upperName(name), name);
    if (fresh)
      return true;
    std::fprintf(err_, "ERROR: File %s names %s twice, as \"%s\" and \"%s\": names do not depend on case.\n",
                 file_, at->first.c_str(), at->second.c_str(), name.c_str());
    return false;
  }

  // The fields of one object named once each in any case; owner says whose
  // they are (" of table T in row 2"). false after the message.
  bool fieldTwins(const JsonValue &object, const std::string &owner) {
    std::unordered_map<std::string, size_t> seen;
    for (size_t i = 0; i < object.keys.size(); ++i) {
      auto [at, fresh] = seen.emplace(upperName(object.keys[i]), i);
      if (fresh)
        continue;
      std::fprintf(err_, "ERROR: File %s names field %s%s twice, as \"%s\" and \"%s\": names do not depend on case.\n",
                   file_, at->first.c_str(), owner.c_str(), object.keys[at->second].c_str(), object.keys[i].c_str());
      return false;
    }
    return true;
  }

  Function *function_;
  std::string current_;        // the member take() is in
  Table *rowsTable_ = nullptr; // its table, once its first row came
  std::unordered_map<std::string, std::string> names_; // the members' names so far, upper-cased: as given
  const char *file_;
  const JsonInputContext &context_;
  std::FILE *err_;
};

// "ERROR: File <name> <what, with the limit>[ (byte N)], the most -j takes.\n"
int tooLong(std::FILE *err, const char *name, const char *what, uint64_t limit, const std::string &problem) {
  std::fprintf(err, "ERROR: File %s ", name);
  std::fprintf(err, what, static_cast<unsigned long long>(limit));
  std::string at = problem.substr(0, problem.find(':'));
  std::fprintf(err, "%s%s%s, the most -j takes.\n", at.empty() ? "" : " (", at.c_str(), at.empty() ? "" : ")");
  return 0;
}

struct CloseFile {
  void operator()(std::FILE *stream) const { std::fclose(stream); }
};

int apply(Function *function, const char *name, const JsonInputContext &context) {
  std::FILE *err = context.input.err;
  bool standard = name[0] == '-';
  std::unique_ptr<std::FILE, CloseFile> file(standard ? nullptr : std::fopen(name, "rb"));
  std::FILE *stream = standard ? context.standardInput : file.get();
  if (!stream)
    return refuse(err, "ERROR: Cannot open file %s.\n", name);
  Applier applier(function, name, context);
  JsonValue root;
  std::string problem;
  auto take = [&](const std::string &member, JsonValue &value, bool row) {
    return applier.take(member, value, row) != 0;
  };
  switch (JsonRead(stream, kJsonInputLimits, take, &root, &problem)) {
  case JsonReadStatus::kDone:
    break;
  case JsonReadStatus::kNoJson:
    return refuse(err, "ERROR: File %s is no JSON: %s.\n", name, problem.c_str());
  case JsonReadStatus::kTooLong:
    return tooLong(err, name, "is longer than %llu bytes", kJsonInputLimits.document, "");
  case JsonReadStatus::kTextTooLong:
    return tooLong(err, name, "holds a string or number longer than %llu bytes", kJsonInputLimits.text,
                   problem);
  case JsonReadStatus::kValueTooLong:
    return tooLong(err, name, "holds a parameter or row longer than %llu bytes", kJsonInputLimits.kept,
                   problem);
  case JsonReadStatus::kReadFailed:
    return refuse(err, "ERROR: Cannot read file %s.\n", name);
  case JsonReadStatus::kStopped:
    return 0; // the member's message is written
  }
  if (root.kind != JsonKind::kObject)
    return refuse(err, "ERROR: File %s holds %s, not an object of parameters.\n", name, JsonKindName(root.kind));
  return 1;
}

} // namespace

int JsonInputApply(Function *function, const char *name, const JsonInputContext &context) {
  try {
    return apply(function, name, context);
  } catch (const std::bad_alloc &) {
    std::fputs("No memory.\n", context.input.err);
    return 0;
  }
}
