// SimWhere: tokenizer and recursive-descent parser of R/3 conditions.
#include "sim/read_table/where.h"

#include "sim/engine/text.h"

#include <algorithm>
#include <string_view>

namespace {

// kEnd is one sentinel token appended after every line, so the parser can always look at a current
// token.
enum class Kind { kWord, kLiteral, kNumber, kSymbol, kEnd };

struct Token {
  Kind kind;
  std::string text; // upper case for words; the value for literals
};

// '/' counts as a word character, so a name containing slashes reads as one word.
bool isWordStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '/';
}
bool isWordPart(char c) { return isWordStart(c) || SimIsDigit(c); }

// Shows a token in a message, cut so that a long literal stays readable.
std::string show(const Token &t) {
  if (t.kind == Kind::kEnd)
    return "the end of the condition";
  // A literal is shown in its own quotes inside the outer quotes, and the text is cut at 40
  // characters.
  std::string text = t.kind == Kind::kLiteral ? "'" + t.text + "'" : t.text;
  return "'" + (text.size() > 40 ? text.substr(0, 40) + "..." : text) + "'";
}

// Splits one line into tokens; false with *error for a character that no
// token can hold or a literal that does not end on the line.
bool tokenizeLine(std::string_view line, size_t lineNumber, std::vector<Token> *tokens,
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
    } else if (isWordStart(c)) {
      size_t start = i;
      while (i < line.size() && isWordPart(line[i]))
        ++i;
      // Words are upper-cased, so keywords, operator words and field names match in any case.
      tokens->push_back({Kind::kWord, SimUpper(line.substr(start, i - start))});
    } else if (c == '<' || c == '>') {
      // Two characters are taken for <=, >=, <> and ><, but also for << and >>, which match no
      // operator later.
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
const char *comparison(const Token &t) {
  // Both the word and the symbol form of each operator map to SQL, and >< is a second form of <>.
  static const struct {
    const char *r3;
    const char *sql;
  } kOperators[] = {{"EQ", "="}, {"=", "="},   {"NE", "<>"}, {"<>", "<>"}, {"><", "<>"},
                    {"LT", "<"}, {"<", "<"},   {"GT", ">"},  {">", ">"},   {"LE", "<="},
                    {"<=", "<="}, {"GE", ">="}, {">=", ">="}};
  // A literal such as 'EQ' never counts as an operator, because only words and symbols are looked
  // up.
  if (t.kind != Kind::kWord && t.kind != Kind::kSymbol)
    return nullptr;
  for (const auto &op : kOperators)
    if (t.text == op.r3)
      return op.sql;
  return nullptr;
}

// These words are refused as field names in parsePredicate.
bool isKeyword(const std::string &word) {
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
      : tokens_(std::move(tokens)), fields_(fields), where_(where) {
    // A first field named MANDT is left out, so key field numbers match SimKeyTerm's count, which
    // starts after the client.
    for (const SimAppField &f : fields_)
      if (f.key && !(&f == &fields_.front() && f.name == "MANDT"))
        key_.push_back(&f);
  }

  bool parse(std::string *error) {
    // An empty condition succeeds with where_ left as reset, with no SQL and no values.
    if (peek().kind == Kind::kEnd)
      return true;
    // After the outermost condition only the end may remain. A stray ')' or value fails here.
    bool ok = parseCondition(0, &where_->key) &&
              (peek().kind == Kind::kEnd || fail("unexpected " + show(peek())));
    if (!ok)
      *error = error_;
    return ok;
  }

private:
  const Token &peek() const { return tokens_[at_]; }
  // At the last token, which is kEnd, at_ stops moving, so reading past the end keeps returning
  // kEnd.
  const Token &next() { return tokens_[at_ < tokens_.size() - 1 ? at_++ : at_]; }
  bool isWord(const char *word) const {
    return peek().kind == Kind::kWord && peek().text == word;
  }
  bool isSymbol(const char *symbol) const {
    return peek().kind == Kind::kSymbol && peek().text == symbol;
  }
  // Only the first message is kept, so a failure deep inside is not overwritten by callers that
  // fail in turn.
  bool fail(const std::string &why) {
    if (error_.empty())
      error_ = why;
    return false;
  }
  void emit(std::string_view text) {
    where_->sql += text;
    where_->filter += text;
  }
  // The SQL gets the quoted name, and the filter gets the same name with a leading '+'.
  void emitField(const SimAppField &field) {
    where_->sql += SimAppQuote(field.name);
    where_->filter += "+" + SimAppQuote(field.name);
  }
  // Forgets the fixed fields found since mark: they were under OR or NOT.
  void unfix(size_t mark) { where_->fixed.resize(mark); }

  // term { OR term }: OR binds looser than AND, as in SQL. A field compared
  // with = in one operand of an OR is not fixed by the whole.
  bool parseCondition(int depth, SimKeySpan *span) {
    // Fields fixed by the first term survive only when no OR follows. Each OR cuts back to mark,
    // so A = '1' OR B = '2' fixes neither field.
    size_t mark = where_->fixed.size();
    if (!parseTerm(depth, span))
      return false;
    while (isWord("OR")) {
      next();
      emit(" OR ");
      SimKeySpan other;
      if (!parseTerm(depth, &other))
        return false;
      *span = SimKeySpanEither(*span, other);
      unfix(mark);
    }
    return true;
  }

  // factor { AND factor }
  bool parseTerm(int depth, SimKeySpan *span) {
    // Each AND chain collects its own comparisons, and the span is built from them only after the
    // whole chain is read.
    SimKeyTerm term(key_.size());
    if (!parseFactor(depth, &term))
      return false;
    while (isWord("AND")) {
      next();
      emit(" AND ");
      if (!parseFactor(depth, &term))
        return false;
    }
    *span = term.Span();
    return true;
  }

  // A negated factor bounds no key: its own bounds are left out.
  bool parseFactor(int depth, SimKeyTerm *term) {
    // Depth grows with each parenthesis and each NOT. It is checked before recursing, so deep
    // nesting fails with a message instead of running out of stack.
    if (depth >= kSimWhereMaxDepth)
      return fail("the condition nests deeper than " + std::to_string(kSimWhereMaxDepth) +
                  " levels");
    if (isWord("NOT")) {
      next();
      // The parentheses keep the negated factor together, whatever its operators are.
      emit("NOT (");
      size_t mark = where_->fixed.size();
      // The negated factor's bounds go into a term that is then discarded, and the outer chain
      // only becomes loose.
      SimKeyTerm negated(key_.size());
      if (!parseFactor(depth + 1, &negated))
        return false;
      unfix(mark);
      emit(")");
      term->Loose();
      return true;
    }
    if (isSymbol("(")) {
      next();
      emit("(");
      SimKeySpan inner;
      if (!parseCondition(depth + 1, &inner))
        return false;
      if (!isSymbol(")"))
        return fail("')' expected instead of " + show(peek()));
      next();
      emit(")");
      // The inner condition's span narrows the chain as an AND would.
      term->Within(inner);
      return true;
    }
    return parsePredicate(term);
  }

  // The place of field in the key; key_.size() for a field outside it.
  size_t keyIndex(const SimAppField &field) const {
    // A field outside the key gives key_.size(), and Compare then makes the chain loose.
    return static_cast<size_t>(std::find(key_.begin(), key_.end(), &field) - key_.begin());
  }

  bool parsePredicate(SimKeyTerm *term) {
    // Predicates are counted across the whole condition, including those under NOT and inside
    // parentheses.
    if (++predicates_ > kSimWhereMaxPredicates)
      return fail("the condition has more than " + std::to_string(kSimWhereMaxPredicates) +
                  " comparisons");
    const Token &name = next();
    if (name.kind != Kind::kWord || isKeyword(name.text))
      return fail("a field name expected instead of " + show(name));
    const SimAppField *field = nullptr;
    // When names repeat, the loop keeps the last field of that name.
    for (const SimAppField &f : fields_)
      if (f.name == name.text)
        field = &f;
    if (field == nullptr)
      return fail("unknown field " + show(name));
    emitField(*field);
    if (const char *op = comparison(peek())) {
      next();
      emit(std::string(" ") + op + " ");
      if (!parseValue(*field))
        return false;
      // values.back() is the value parseValue just bound, so fixed pairs the field with its
      // converted value.
      if (std::string_view(op) == "=")
        where_->fixed.push_back({field->name, where_->values.back()});
      // Compare makes the span loose for <>, since it bounds neither side.
      term->Compare(keyIndex(*field), op, where_->values.back());
      return true;
    }
    bool negated = isWord("NOT");
    if (negated)
      next();
    // A negation after the field name, as in NOT BETWEEN, also leaves the key unbounded.
    if (isWord("LIKE") || isWord("IN") || negated)
      term->Loose(); // these choose no stretch of the key
    if (isWord("LIKE")) {
      next();
      emit(negated ? " NOT GLOB " : " GLOB ");
      return parseLike(*field);
    }
    if (isWord("BETWEEN")) {
      next();
      emit(negated ? " NOT BETWEEN " : " BETWEEN ");
      if (!parseValue(*field))
        return false;
      // This AND belongs to BETWEEN and is consumed here, before parseTerm's loop can take it as a
      // conjunction.
      if (!isWord("AND"))
        return fail("AND expected in BETWEEN instead of " + show(peek()));
      next();
      emit(" AND ");
      if (!parseValue(*field))
        return false;
      if (!negated) {
        const std::vector<SimSqlValue> &v = where_->values;
        // The two values just bound become the bounds: F BETWEEN '1' AND '5' gives F >= '1' and F
        // <= '5'.
        term->Compare(keyIndex(*field), ">=", v[v.size() - 2]);
        term->Compare(keyIndex(*field), "<=", v.back());
      }
      return true;
    }
    if (isWord("IN")) {
      next();
      emit(negated ? " NOT IN (" : " IN (");
      return parseList(*field);
    }
    return fail("an operator expected after " + field->name + " instead of " + show(peek()));
  }

  // One literal or number, converted to the field's stored form and bound.
  bool parseValue(const SimAppField &field) {
    const Token &t = next();
    if (t.kind != Kind::kLiteral && t.kind != Kind::kNumber)
      return fail("a value in quotes expected for " + field.name + " instead of " + show(t));
    SimSqlValue value;
    std::string why;
    // The value is converted to the field's storage class, and on failure the conversion's own
    // reason ends the message.
    if (!SimAppValueFromText(field, t.text, &value, &why))
      return fail("the value " + show(t) + " for " + field.name + " " + why);
    return bind(std::move(value));
  }

  // A '?' in the SQL and its value; refused beyond the bound on bound values.
  bool bind(SimSqlValue value) {
    // The bound counts every value of the condition, including IN lists and LIKE patterns.
    if (where_->values.size() >= static_cast<size_t>(kSimWhereMaxValues))
      return fail("the condition has more than " + std::to_string(kSimWhereMaxValues) + " values");
    emit("?");
    where_->values.push_back(std::move(value));
    return true;
  }

  bool parseList(const SimAppField &field) {
    if (!isSymbol("("))
      return fail("'(' expected after IN instead of " + show(peek()));
    next();
    // n counts the values read so far. An empty list fails in parseValue, which finds ')' where a
    // value should be.
    for (int n = 1;; ++n) {
      if (n > kSimWhereMaxListValues)
        return fail("an IN list holds more than " + std::to_string(kSimWhereMaxListValues) +
                    " values");
      if (!parseValue(field))
        return false;
      if (isSymbol(")")) {
        next();
        emit(")");
        return true;
      }
      if (!isSymbol(","))
        return fail("',' or ')' expected in the IN list instead of " + show(peek()));
      next();
      emit(", ");
    }
  }

  // An R/3 LIKE pattern as a GLOB pattern: '%' -> '*', '_' -> '?', and the
  // characters that GLOB treats specially stand for themselves in brackets.
  bool parseLike(const SimAppField &field) {
    // LIKE is refused for every internal type other than C, N, D and T.
    if (field.inttype != 'C' && field.inttype != 'N' && field.inttype != 'D' &&
        field.inttype != 'T')
      return fail("LIKE applies to character fields, not to " + field.name);
    const Token &pattern = next();
    if (pattern.kind != Kind::kLiteral)
      return fail("a pattern in quotes expected after LIKE instead of " + show(pattern));
    std::string escape;
    if (isWord("ESCAPE")) {
      next();
      const Token &e = next();
      if (e.kind != Kind::kLiteral || e.text.size() != 1)
        return fail("ESCAPE needs one character in quotes");
      escape = e.text;
    }
    // Stored characters have no trailing blanks: nor has the pattern, but
    // for a blank that its escape character makes literal. An escape
    // character escaped by itself is literal and escapes nothing after it.
    const std::string &written = pattern.text;
    // keep ends up as the length up to the last non-blank or escaped character. With escape '#',
    // the pattern 'AB#  ' keeps 'AB# ', which becomes the glob 'AB '.
    size_t keep = 0;
    for (size_t i = 0; i < written.size(); ++i) {
      if (!escape.empty() && written[i] == escape[0]) {
        // When the escape character is last, i stays on it and keep covers it, so the loop below
        // reports the pattern as ending with its escape.
        i = std::min(i + 1, written.size() - 1); // the escaped character
        keep = i + 1;
      } else if (written[i] != ' ') {
        keep = i + 1;
      }
    }
    std::string text = written.substr(0, keep);
    std::string glob;
    for (size_t i = 0; i < text.size(); ++i) {
      char c = text[i];
      // An escaped character skips the '%' and '_' mapping but still gets the bracket check. With
      // escape '#', '10#%' gives 10%, while '10%' gives 10*.
      if (!escape.empty() && c == escape[0]) {
        if (++i >= text.size())
          return fail("the pattern ends with its escape character");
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
    // The pattern is bound as a text value, like every other value, and is never spliced into the
    // SQL.
    return bind(SimSqlValue::Text(std::move(glob)));
  }

  std::vector<Token> tokens_;
  const std::vector<SimAppField> &fields_;
  SimWhere *where_;
  // These point into fields_, the caller's vector, which must outlive the parser.
  std::vector<const SimAppField *> key_; // key fields in key order, no client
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
    // Each line is right-trimmed and its tokens are joined to the others, so a condition may span
    // lines but a literal may not. Lines count from 1 in messages.
    if (!tokenizeLine(SimTrimRight(lines[i]), i + 1, &tokens, error))
      return false;
  }
  tokens.push_back({Kind::kEnd, ""});
  Parser parser(std::move(tokens), fields, where);
  // On failure where_ is reset, so SQL, values and fixed fields from a partial parse are not left
  // for the caller.
  if (!parser.parse(error)) {
    *where = SimWhere();
    return false;
  }
  return true;
}
