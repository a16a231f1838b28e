// SimWhere: tokenizer and recursive-descent parser of R/3 conditions.
#include "sim/read_table/where.h"

#include "sim/engine/text.h"

#include <string_view>

namespace {

enum class Kind { kWord, kLiteral, kNumber, kSymbol, kEnd };

struct Token {
  Kind kind;
  std::string text; // upper case for words; the value for literals
};

bool IsWordStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '/';
}
bool IsWordPart(char c) { return IsWordStart(c) || SimIsDigit(c); }

// Shows a token in a message, cut so that a long literal stays readable.
std::string Show(const Token &t) {
  if (t.kind == Kind::kEnd)
    return "the end of the condition";
  std::string text = t.kind == Kind::kLiteral ? "'" + t.text + "'" : t.text;
  return "'" + (text.size() > 40 ? text.substr(0, 40) + "..." : text) + "'";
}

// Splits one line into tokens; false with *error for a character that no
// token can hold or a literal that does not end on the line.
bool TokenizeLine(std::string_view line, size_t lineNumber, std::vector<Token> *tokens,
                  std::string *error) {
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ') {
      ++i;
    } else if (c == '\'') {
      std::string value;
      for (++i;; ++i) {
        if (i >= line.size()) {
          *error = "a literal does not end on line " + std::to_string(lineNumber);
          return false;
        }
        if (line[i] == '\'') {
          if (i + 1 < line.size() && line[i + 1] == '\'') {
            value.push_back('\'');
            ++i;
            continue;
          }
          ++i;
          break;
        }
        value.push_back(line[i]);
      }
      tokens->push_back({Kind::kLiteral, std::move(value)});
    } else if (SimIsDigit(c) ||
               ((c == '-' || c == '+') && i + 1 < line.size() && SimIsDigit(line[i + 1]))) {
      size_t start = i++;
      while (i < line.size() && (SimIsDigit(line[i]) || line[i] == '.'))
        ++i;
      tokens->push_back({Kind::kNumber, std::string(line.substr(start, i - start))});
    } else if (IsWordStart(c)) {
      size_t start = i;
      while (i < line.size() && IsWordPart(line[i]))
        ++i;
      tokens->push_back({Kind::kWord, SimUpper(line.substr(start, i - start))});
    } else if (c == '<' || c == '>') {
      size_t n = i + 1 < line.size() && (line[i + 1] == '=' || line[i + 1] == '<' ||
                                         line[i + 1] == '>')
                     ? 2
                     : 1;
      tokens->push_back({Kind::kSymbol, std::string(line.substr(i, n))});
      i += n;
    } else if (c == '=' || c == '(' || c == ')' || c == ',') {
      tokens->push_back({Kind::kSymbol, std::string(1, c)});
      ++i;
    } else {
      *error = "unexpected character on line " + std::to_string(lineNumber);
      return false;
    }
  }
  return true;
}

// The SQL operator of an R/3 comparison operator; null for none.
const char *Comparison(const Token &t) {
  static const struct {
    const char *r3;
    const char *sql;
  } kOperators[] = {{"EQ", "="}, {"=", "="},   {"NE", "<>"}, {"<>", "<>"}, {"><", "<>"},
                    {"LT", "<"}, {"<", "<"},   {"GT", ">"},  {">", ">"},   {"LE", "<="},
                    {"<=", "<="}, {"GE", ">="}, {">=", ">="}};
  if (t.kind != Kind::kWord && t.kind != Kind::kSymbol)
    return nullptr;
  for (const auto &op : kOperators)
    if (t.text == op.r3)
      return op.sql;
  return nullptr;
}

bool IsKeyword(const std::string &word) {
  static const char *const kKeywords[] = {"AND", "OR",      "NOT", "LIKE", "BETWEEN",
                                          "IN",  "ESCAPE", "EQ",  "NE",   "LT",
                                          "GT",  "LE",      "GE"};
  for (const char *k : kKeywords)
    if (word == k)
      return true;
  return false;
}

class Parser {
public:
  Parser(std::vector<Token> tokens, const std::vector<SimAppField> &fields, SimWhere *where)
      : tokens_(std::move(tokens)), fields_(fields), where_(where) {}

  bool Parse(std::string *error) {
    if (Peek().kind == Kind::kEnd)
      return true;
    bool ok = Condition(0) && (Peek().kind == Kind::kEnd || Fail("unexpected " + Show(Peek())));
    if (!ok)
      *error = error_;
    return ok;
  }

private:
  const Token &Peek() const { return tokens_[at_]; }
  const Token &Next() { return tokens_[at_ < tokens_.size() - 1 ? at_++ : at_]; }
  bool IsWord(const char *word) const {
    return Peek().kind == Kind::kWord && Peek().text == word;
  }
  bool IsSymbol(const char *symbol) const {
    return Peek().kind == Kind::kSymbol && Peek().text == symbol;
  }
  bool Fail(const std::string &why) {
    if (error_.empty())
      error_ = why;
    return false;
  }
  void Emit(std::string_view text) { where_->sql += text; }

  bool Condition(int depth) { return Chain("OR", &Parser::Term, depth); }
  bool Term(int depth) { return Chain("AND", &Parser::Factor, depth); }

  // operand { word operand }: OR binds looser than AND, as in SQL.
  bool Chain(const char *word, bool (Parser::*operand)(int), int depth) {
    if (!(this->*operand)(depth))
      return false;
    while (IsWord(word)) {
      Next();
      Emit(std::string(" ") + word + " ");
      if (!(this->*operand)(depth))
        return false;
    }
    return true;
  }

  bool Factor(int depth) {
    if (depth >= kSimWhereMaxDepth)
      return Fail("the condition nests deeper than " + std::to_string(kSimWhereMaxDepth) +
                  " levels");
    if (IsWord("NOT")) {
      Next();
      Emit("NOT (");
      if (!Factor(depth + 1))
        return false;
      Emit(")");
      return true;
    }
    if (IsSymbol("(")) {
      Next();
      Emit("(");
      if (!Condition(depth + 1))
        return false;
      if (!IsSymbol(")"))
        return Fail("')' expected instead of " + Show(Peek()));
      Next();
      Emit(")");
      return true;
    }
    return Predicate();
  }

  bool Predicate() {
    if (++predicates_ > kSimWhereMaxPredicates)
      return Fail("the condition has more than " + std::to_string(kSimWhereMaxPredicates) +
                  " comparisons");
    const Token &name = Next();
    if (name.kind != Kind::kWord || IsKeyword(name.text))
      return Fail("a field name expected instead of " + Show(name));
    const SimAppField *field = nullptr;
    for (const SimAppField &f : fields_)
      if (f.name == name.text)
        field = &f;
    if (field == nullptr)
      return Fail("unknown field " + Show(name));
    Emit(SimAppQuote(field->name));
    if (const char *op = Comparison(Peek())) {
      Next();
      Emit(std::string(" ") + op + " ");
      return Value(*field);
    }
    bool negated = IsWord("NOT");
    if (negated)
      Next();
    if (IsWord("LIKE")) {
      Next();
      Emit(negated ? " NOT GLOB " : " GLOB ");
      return Like(*field);
    }
    if (IsWord("BETWEEN")) {
      Next();
      Emit(negated ? " NOT BETWEEN " : " BETWEEN ");
      if (!Value(*field))
        return false;
      if (!IsWord("AND"))
        return Fail("AND expected in BETWEEN instead of " + Show(Peek()));
      Next();
      Emit(" AND ");
      return Value(*field);
    }
    if (IsWord("IN")) {
      Next();
      Emit(negated ? " NOT IN (" : " IN (");
      return List(*field);
    }
    return Fail("an operator expected after " + field->name + " instead of " + Show(Peek()));
  }

  // One literal or number, converted to the field's stored form and bound.
  bool Value(const SimAppField &field) {
    const Token &t = Next();
    if (t.kind != Kind::kLiteral && t.kind != Kind::kNumber)
      return Fail("a value in quotes expected for " + field.name + " instead of " + Show(t));
    SimSqlValue value;
    std::string why;
    if (!SimAppValueFromText(field, t.text, &value, &why))
      return Fail("the value " + Show(t) + " for " + field.name + " " + why);
    Emit("?");
    where_->values.push_back(std::move(value));
    return true;
  }

  bool List(const SimAppField &field) {
    if (!IsSymbol("("))
      return Fail("'(' expected after IN instead of " + Show(Peek()));
    Next();
    for (int n = 1;; ++n) {
      if (n > kSimWhereMaxListValues)
        return Fail("an IN list holds more than " + std::to_string(kSimWhereMaxListValues) +
                    " values");
      if (!Value(field))
        return false;
      if (IsSymbol(")")) {
        Next();
        Emit(")");
        return true;
      }
      if (!IsSymbol(","))
        return Fail("',' or ')' expected in the IN list instead of " + Show(Peek()));
      Next();
      Emit(", ");
    }
  }

  // An R/3 LIKE pattern as a GLOB pattern: '%' -> '*', '_' -> '?', and the
  // characters that GLOB treats specially stand for themselves in brackets.
  bool Like(const SimAppField &field) {
    if (field.inttype != 'C' && field.inttype != 'N' && field.inttype != 'D' &&
        field.inttype != 'T')
      return Fail("LIKE applies to character fields, not to " + field.name);
    const Token &pattern = Next();
    if (pattern.kind != Kind::kLiteral)
      return Fail("a pattern in quotes expected after LIKE instead of " + Show(pattern));
    std::string escape;
    if (IsWord("ESCAPE")) {
      Next();
      const Token &e = Next();
      if (e.kind != Kind::kLiteral || e.text.size() != 1)
        return Fail("ESCAPE needs one character in quotes");
      escape = e.text;
    }
    // Stored characters have no trailing blanks: nor has the pattern.
    std::string text = pattern.text;
    while (!text.empty() && text.back() == ' ' &&
           (escape.empty() || text.size() < 2 || text[text.size() - 2] != escape[0]))
      text.pop_back();
    std::string glob;
    for (size_t i = 0; i < text.size(); ++i) {
      char c = text[i];
      if (!escape.empty() && c == escape[0]) {
        if (++i >= text.size())
          return Fail("the pattern ends with its escape character");
        c = text[i];
      } else if (c == '%') {
        glob += '*';
        continue;
      } else if (c == '_') {
        glob += '?';
        continue;
      }
      if (c == '*' || c == '?' || c == '[')
        glob += std::string("[") + c + "]";
      else
        glob += c;
    }
    Emit("?");
    where_->values.push_back(SimSqlValue::Text(std::move(glob)));
    return true;
  }

  std::vector<Token> tokens_;
  const std::vector<SimAppField> &fields_;
  SimWhere *where_;
  size_t at_ = 0;
  int predicates_ = 0;
  std::string error_;
};

} // namespace

bool SimWhereParse(const std::vector<std::string> &lines, const std::vector<SimAppField> &fields,
                   SimWhere *where, std::string *error) {
  *where = SimWhere();
  std::vector<Token> tokens;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!TokenizeLine(SimTrimRight(lines[i]), i + 1, &tokens, error))
      return false;
  }
  tokens.push_back({Kind::kEnd, ""});
  Parser parser(std::move(tokens), fields, where);
  if (!parser.Parse(error)) {
    *where = SimWhere();
    return false;
  }
  return true;
}
