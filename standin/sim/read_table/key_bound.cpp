// SimKeySpan: bounds on the primary key, met and joined as positions in
// key order.
#include "sim/read_table/key_bound.h"

#include <cmath>
#include <optional>

namespace {

// How two values of a key field sort, as SQLite sorts them; none when
// SQLite would compare them across storage classes (or a NaN).
std::optional<int> compareValue(const SimSqlValue &a, const SimSqlValue &b) {
  if (a.kind != b.kind)
    return std::nullopt;
  switch (a.kind) {
  case SimSqlValue::kInteger:
    return a.integer < b.integer ? -1 : a.integer > b.integer ? 1 : 0;
  case SimSqlValue::kReal:
    if (std::isnan(a.real) || std::isnan(b.real))
      return std::nullopt;
    return a.real < b.real ? -1 : a.real > b.real ? 1 : 0;
  case SimSqlValue::kText:
  case SimSqlValue::kBlob: {
    // std::string compares its bytes as unsigned, as SQLite's memcmp does.
    int c = a.bytes.compare(b.bytes);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  default:
    return std::nullopt;
  }
}

// A bound as a place in key order: just before every key that starts with
// values (the first row an inclusive lower bound holds, or the first one
// an exclusive upper bound leaves out) or just after all of them.
struct Place {
  const std::vector<SimSqlValue> &values;
  bool after;
};

Place lowPlace(const SimKeyBound &b) { return {b.values, !b.inclusive}; }
Place highPlace(const SimKeyBound &b) { return {b.values, b.inclusive}; }

// How two places sort; none when a value does not compare. A place of
// fewer values lies before or after every key that extends them.
std::optional<int> comparePlace(const Place &a, const Place &b) {
  size_t common = std::min(a.values.size(), b.values.size());
  for (size_t i = 0; i < common; ++i) {
    std::optional<int> c = compareValue(a.values[i], b.values[i]);
    if (!c || *c != 0)
      return c;
  }
  if (a.values.size() == b.values.size())
    return a.after == b.after ? 0 : a.after ? 1 : -1;
  if (a.values.size() < b.values.size())
    return a.after ? 1 : -1;
  return b.after ? -1 : 1;
}

// How two spans are joined: AND keeps the later lower bound and the
// earlier upper one, OR the earlier lower and the later upper. Where the
// values do not compare, AND keeps either bound (each holds every row of
// the other's span) and OR none; *known is then false.
enum class Join { kBoth, kEither };

// The later (later) or the earlier of two bounds by the place each stands
// for (place).
SimKeyBound pick(const SimKeyBound &a, const SimKeyBound &b, Place (*place)(const SimKeyBound &),
                 bool later, Join join, bool *known) {
  std::optional<int> c = comparePlace(place(a), place(b));
  if (!c) {
    *known = false;
    return join == Join::kBoth ? a : SimKeyBound();
  }
  return (*c >= 0) == later ? a : b;
}

// Whether the span a ends at or after the place where b starts: then the
// span from the earlier start to the later end holds no key that neither
// holds.
bool reaches(const SimKeySpan &a, const SimKeySpan &b) {
  std::optional<int> c = comparePlace(highPlace(a.high), lowPlace(b.low));
  return c && *c >= 0;
}

SimKeySpan join(const SimKeySpan &a, const SimKeySpan &b, Join how) {
  bool known = true;
  SimKeySpan s{pick(a.low, b.low, lowPlace, how == Join::kBoth, how, &known),
               pick(a.high, b.high, highPlace, how == Join::kEither, how, &known), true};
  s.exact = a.exact && b.exact && known && (how == Join::kBoth || (reaches(a, b) && reaches(b, a)));
  return s;
}

// prefix followed by the values of bound: the key fields held to one value,
// then the bound of the next one (prefix alone when it has none).
SimKeyBound extend(const std::vector<SimSqlValue> &prefix, const SimKeyBound &bound) {
  SimKeyBound b{prefix, true};
  if (!bound.values.empty()) {
    b.values.insert(b.values.end(), bound.values.begin(), bound.values.end());
    b.inclusive = bound.inclusive;
  }
  return b;
}

// Whether a field's bounds hold it to one value.
bool isPoint(const SimKeySpan &s) {
  if (s.low.values.size() != 1 || s.high.values.size() != 1 || !s.low.inclusive ||
      !s.high.inclusive)
    return false;
  std::optional<int> c = compareValue(s.low.values[0], s.high.values[0]);
  return c && *c == 0;
}

// Whether a field's comparisons bound it at all.
bool isBounded(const SimKeySpan &s) { return !s.low.values.empty() || !s.high.values.empty(); }

} // namespace

SimKeySpan SimKeySpanBoth(const SimKeySpan &a, const SimKeySpan &b) { return join(a, b, Join::kBoth); }

SimKeySpan SimKeySpanEither(const SimKeySpan &a, const SimKeySpan &b) {
  return join(a, b, Join::kEither);
}

void SimKeyTerm::Compare(size_t field, std::string_view op, const SimSqlValue &value) {
  bool low = op == "=" || op == ">" || op == ">=";
  bool high = op == "=" || op == "<" || op == "<=";
  if (field >= fields_.size() || !(low || high)) {
    Loose();
    return;
  }
  SimKeySpan s;
  bool inclusive = op == "=" || op == "<=" || op == ">=";
  if (low)
    s.low = {{value}, inclusive};
  if (high)
    s.high = {{value}, inclusive};
  fields_[field] = SimKeySpanBoth(fields_[field], s);
}

void SimKeyTerm::Within(const SimKeySpan &span) { within_ = SimKeySpanBoth(within_, span); }

SimKeySpan SimKeyTerm::Span() const {
  std::vector<SimSqlValue> prefix;
  bool exact = !loose_;
  for (const SimKeySpan &field : fields_)
    exact = exact && field.exact;
  for (size_t i = 0; i < fields_.size(); ++i) {
    const SimKeySpan &field = fields_[i];
    if (!isPoint(field)) {
      for (size_t j = i + 1; j < fields_.size(); ++j)
        exact = exact && !isBounded(fields_[j]);
      return SimKeySpanBoth({extend(prefix, field.low), extend(prefix, field.high), exact}, within_);
    }
    prefix.push_back(field.low.values[0]);
  }
  return SimKeySpanBoth({{prefix, true}, {prefix, true}, exact}, within_);
}
