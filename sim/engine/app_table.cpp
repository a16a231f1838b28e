// SimAppTable: catalogue, storage and value forms of the application tables.
#include "sim/engine/app_table.h"

#include "sim/engine/dictionary.h"
#include "sim/engine/text.h"
#include "sim/engine/value.h"
#include "wire/marshal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct CatalogueEntry {
  const char *name;
  const char *authGroup;
};

// The application tables: the only tables that RFC_READ_TABLE can reach.
const CatalogueEntry kCatalogue[] = {
    {"SCARR", kSimAuthFlights},  {"SPFLI", kSimAuthFlights}, {"SFLIGHT", kSimAuthFlights},
    {"SBOOK", kSimAuthBookings}, {"ZWIDEDEMO", kSimAuthDemo}, {"ZLONGDEMO", kSimAuthDemo},
};

// A packed value in units of its last decimal must fit 64 bits.
constexpr uint32_t kMaxPackedDigits = 18;

bool nameValid(std::string_view name) {
  if (name.empty())
    return false;
  for (char c : name)
    if (!((c >= 'A' && c <= 'Z') || SimIsDigit(c) || c == '_'))
      return false;
  return true;
}

// A decimal number: a sign before or after it, digits, at most one point.
struct Decimal {
  bool negative = false;
  std::string whole;    // digits before the point, leading zeros removed
  std::string fraction; // digits after the point, trailing zeros removed
};

bool parseDecimal(std::string_view text, Decimal *d) {
  text = SimTrim(text);
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    d->negative = text.front() == '-';
    text.remove_prefix(1);
  } else if (!text.empty() && text.back() == '-') {
    d->negative = true;
    text.remove_suffix(1);
  }
  size_t point = text.find('.');
  std::string_view whole = text.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
  if (whole.empty() && fraction.empty())
    return false;
  if (!SimAllDigits(whole) || !SimAllDigits(fraction))
    return false;
  while (!whole.empty() && whole.front() == '0')
    whole.remove_prefix(1);
  while (!fraction.empty() && fraction.back() == '0')
    fraction.remove_suffix(1);
  d->whole.assign(whole);
  d->fraction.assign(fraction);
  return true;
}

bool refuse(std::string *why, const std::string &text) {
  *why = text;
  return false;
}

bool packedFromText(const SimAppField &f, std::string_view text, SimSqlValue *value,
                    std::string *why) {
  Decimal d;
  if (!parseDecimal(text, &d))
    return refuse(why, "is no number");
  if (d.fraction.size() > f.decimals)
    return refuse(why, "has more decimals than the field (" + std::to_string(f.decimals) + ")");
  if (d.whole.size() + f.decimals > f.leng)
    return refuse(why, "does not fit the field's " + std::to_string(f.leng) + " digits");
  std::string digits = d.whole + d.fraction + std::string(f.decimals - d.fraction.size(), '0');
  if (digits.size() > kMaxPackedDigits)
    return refuse(why, "has more than 18 digits");
  int64_t v = digits.empty() ? 0 : std::strtoll(digits.c_str(), nullptr, 10);
  *value = SimSqlValue::Integer(d.negative ? -v : v);
  return true;
}

bool integerFromText(const SimAppField &f, std::string_view text, SimSqlValue *value,
                     std::string *why) {
  Decimal d;
  if (!parseDecimal(text, &d) || SimTrim(text).find('.') != std::string_view::npos)
    return refuse(why, "is no integer");
  int64_t low = f.inttype == 'I' ? INT32_MIN : f.inttype == 's' ? INT16_MIN : 0;
  int64_t high = f.inttype == 'I' ? INT32_MAX : f.inttype == 's' ? INT16_MAX : 255;
  int64_t v = d.whole.size() > 10 ? INT64_MAX : std::strtoll(("0" + d.whole).c_str(), nullptr, 10);
  v = d.negative ? -v : v;
  if (v < low || v > high)
    return refuse(why, "lies outside " + std::to_string(low) + " to " + std::to_string(high));
  *value = SimSqlValue::Integer(v);
  return true;
}

bool floatFromText(std::string_view text, SimSqlValue *value, std::string *why) {
  std::string_view t = SimTrim(text);
  bool trailingMinus = !t.empty() && t.back() == '-';
  if (trailingMinus)
    t.remove_suffix(1);
  // [sign] digits [. digits] [E [sign] digits]: nothing else (no hex, no inf)
  size_t i = 0, digits = 0;
  auto run = [&] {
    size_t n = 0;
    while (i < t.size() && SimIsDigit(t[i]))
      ++i, ++n;
    return n;
  };
  if (i < t.size() && (t[i] == '+' || t[i] == '-') && !trailingMinus)
    ++i;
  digits += run();
  if (i < t.size() && t[i] == '.') {
    ++i;
    digits += run();
  }
  bool valid = digits > 0;
  if (valid && i < t.size() && (t[i] == 'E' || t[i] == 'e')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
      ++i;
    valid = run() > 0;
  }
  if (!valid || i != t.size())
    return refuse(why, "is no number");
  double v = std::strtod(std::string(t).c_str(), nullptr);
  if (!std::isfinite(v))
    return refuse(why, "is out of range");
  *value = SimSqlValue::Real(trailingMinus ? -v : v);
  return true;
}

bool bytesFromText(const SimAppField &f, std::string_view text, SimSqlValue *value,
                   std::string *why) {
  text = SimTrim(text);
  if (text.size() % 2 != 0 || text.size() > 2 * size_t{f.intlength})
    return refuse(why, "is no hexadecimal value of at most " + std::to_string(f.intlength) +
                           " bytes");
  std::string bytes(f.intlength, '\0');
  for (size_t i = 0; i < text.size(); i += 2) {
    int high = SimHexDigit(text[i]), low = SimHexDigit(text[i + 1]);
    if (high < 0 || low < 0)
      return refuse(why, "is no hexadecimal value");
    bytes[i / 2] = static_cast<char>(high * 16 + low);
  }
  *value = SimSqlValue::Text(std::move(bytes), SimSqlValue::kBlob);
  return true;
}

bool digitsFromText(const SimAppField &f, std::string_view text, SimSqlValue *value,
                    std::string *why) {
  text = SimTrim(text);
  if (!SimAllDigits(text))
    return refuse(why, "holds characters other than digits");
  if (f.inttype == 'N') {
    while (text.size() > f.leng && text.front() == '0')
      text.remove_prefix(1);
    if (text.size() > f.leng)
      return refuse(why, "has more than " + std::to_string(f.leng) + " digits");
    *value = SimSqlValue::Text(std::string(f.leng - text.size(), '0') + std::string(text));
    return true;
  }
  if (text.empty()) { // D and T: the initial value
    *value = SimAppInitialValue(f);
    return true;
  }
  if (text.size() != f.leng)
    return refuse(why, "needs exactly " + std::to_string(f.leng) + " digits");
  *value = SimSqlValue::Text(std::string(text));
  return true;
}

int64_t asInteger(const SimSqlValue &v) {
  switch (v.kind) {
  case SimSqlValue::kInteger:
    return v.integer;
  case SimSqlValue::kReal:
    return static_cast<int64_t>(std::llround(v.real));
  case SimSqlValue::kText:
  case SimSqlValue::kBlob:
    return std::strtoll(v.bytes.c_str(), nullptr, 10);
  default:
    return 0;
  }
}

std::string asText(const SimSqlValue &v) {
  switch (v.kind) {
  case SimSqlValue::kInteger:
    return std::to_string(v.integer);
  case SimSqlValue::kReal: {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v.real);
    return text;
  }
  case SimSqlValue::kText:
  case SimSqlValue::kBlob:
    return v.bytes;
  default:
    return std::string();
  }
}

const char *columnType(char inttype) {
  switch (inttype) {
  case 'P':
  case 'I':
  case 's':
  case 'b':
    return "INTEGER";
  case 'F':
    return "REAL";
  case 'X':
    return "BLOB";
  default:
    return "TEXT";
  }
}

// A scalar layout of field's internal form, for the value writers.
WireLayout scalarLayout(const SimAppField &f) {
  WireLayout l;
  l.type = SimDictionaryTypeCode(std::string_view(&f.inttype, 1));
  l.length = f.intlength;
  l.decimals = f.decimals;
  return l;
}

// A packed value's text: digits with the point before the last decimals
// and a trailing minus when negative (R/3's notation).
std::string packedText(int64_t scaled, uint32_t decimals) {
  uint64_t magnitude = scaled < 0 ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
  std::string digits = std::to_string(magnitude);
  if (digits.size() <= decimals)
    digits.insert(0, decimals + 1 - digits.size(), '0');
  if (decimals > 0)
    digits.insert(digits.size() - decimals, 1, '.');
  return scaled < 0 ? digits + "-" : digits;
}

} // namespace

const char *SimAppTableAuthGroup(std::string_view name) {
  for (const CatalogueEntry &e : kCatalogue)
    if (name == e.name)
      return e.authGroup;
  return nullptr;
}

bool SimAppTableLoad(SimDb &db, std::string_view name, std::string_view language,
                     SimAppTable *table) {
  const char *group = SimAppTableAuthGroup(name);
  std::vector<SimFieldInfo> fields;
  uint32_t length = 0;
  if (group == nullptr || !SimDictionaryFields(db, name, language, &fields, &length) ||
      fields.empty())
    return false;
  *table = SimAppTable();
  table->name.assign(name);
  table->authGroup = group;
  table->clientDependent = fields.front().name == "MANDT";
  for (const SimFieldInfo &f : fields) {
    if (!nameValid(f.name) || f.inttype.size() != 1)
      return false;
    SimAppField a;
    a.name = f.name;
    a.inttype = f.inttype[0];
    a.intlength = f.intlength;
    a.leng = f.leng;
    a.decimals = f.decimals;
    a.key = f.key;
    a.text = f.fieldtext;
    table->fields.push_back(std::move(a));
  }
  return true;
}

std::string SimAppQuote(std::string_view name) { return "\"" + std::string(name) + "\""; }

bool SimAppTableCreate(SimDb &db, const char *name, bool *created, std::string *error) {
  *created = false;
  SimStatement exists(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
  exists.Bind(1, name);
  if (exists.Row())
    return true;
  SimAppTable table;
  if (!nameValid(name) || !SimAppTableLoad(db, name, "E", &table)) {
    *error = std::string("application table ") + name + " is not in the dictionary";
    return false;
  }
  std::string columns, key;
  for (const SimAppField &f : table.fields) {
    if (f.inttype == 'P' && f.leng > kMaxPackedDigits) {
      *error = std::string(name) + "-" + f.name + ": packed fields hold at most 18 digits here";
      return false;
    }
    columns += SimAppQuote(f.name) + " " + columnType(f.inttype) + " NOT NULL, ";
    if (f.key)
      key += (key.empty() ? "" : ", ") + SimAppQuote(f.name);
  }
  if (key.empty()) {
    *error = std::string("application table ") + name + " has no key";
    return false;
  }
  std::string sql =
      "CREATE TABLE " + SimAppQuote(name) + "(" + columns + "PRIMARY KEY(" + key + ")) WITHOUT ROWID";
  if (!db.Execute(sql.c_str(), error))
    return false;
  *created = true;
  return true;
}

SimSqlValue SimAppInitialValue(const SimAppField &f) {
  switch (f.inttype) {
  case 'N':
  case 'D':
  case 'T':
    return SimSqlValue::Text(std::string(f.leng, '0'));
  case 'P':
  case 'I':
  case 's':
  case 'b':
    return SimSqlValue::Integer(0);
  case 'F':
    return SimSqlValue::Real(0);
  case 'X':
    return SimSqlValue::Text(std::string(f.intlength, '\0'), SimSqlValue::kBlob);
  default:
    return SimSqlValue::Text("");
  }
}

bool SimAppValueFromText(const SimAppField &f, std::string_view text, SimSqlValue *value,
                         std::string *why) {
  switch (f.inttype) {
  case 'N':
  case 'D':
  case 'T':
    return digitsFromText(f, text, value, why);
  case 'P':
    return packedFromText(f, text, value, why);
  case 'I':
  case 's':
  case 'b':
    return integerFromText(f, text, value, why);
  case 'F':
    return floatFromText(text, value, why);
  case 'X':
    return bytesFromText(f, text, value, why);
  default: {
    std::string_view kept = SimTrimRight(text);
    if (kept.size() > f.leng)
      return refuse(why, "is longer than the field (" + std::to_string(f.leng) + ")");
    *value = SimSqlValue::Text(std::string(kept));
    return true;
  }
  }
}

void SimAppValueToInternal(const SimAppField &f, const SimSqlValue &value, char *destination) {
  WireLayout layout = scalarLayout(f);
  switch (f.inttype) {
  case 'P': {
    // A stored number with more digits than the field holds (only an edit
    // of the file from outside makes one) becomes all 9s with its sign, as
    // a packed value that does not fit its receiver does, never a number
    // with its leading digits lost.
    int64_t v = asInteger(value);
    uint32_t digits = 2 * f.intlength - 1;
    if (digits < kMaxPackedDigits) {
      int64_t largest = 1;
      for (uint32_t i = 0; i < digits; ++i)
        largest *= 10;
      v = std::clamp(v, 1 - largest, largest - 1);
    }
    SimValueSetInt(layout, destination, "", v);
    return;
  }
  case 'I':
  case 's':
  case 'b':
    SimValueSetInt(layout, destination, "", asInteger(value));
    return;
  case 'F': {
    double d = value.kind == SimSqlValue::kReal ? value.real : static_cast<double>(asInteger(value));
    std::memset(destination, 0, f.intlength);
    if (f.intlength == sizeof d)
      std::memcpy(destination, &d, sizeof d);
    return;
  }
  case 'X': {
    std::string bytes = asText(value);
    std::memset(destination, 0, f.intlength);
    std::memcpy(destination, bytes.data(), std::min<size_t>(bytes.size(), f.intlength));
    return;
  }
  default: {
    std::string text = asText(value);
    MarshalScalar(0, text.data(), text.size(), layout.type, destination, f.intlength);
    return;
  }
  }
}

std::string SimAppValueToText(const SimAppField &f, const SimSqlValue &value) {
  switch (f.inttype) {
  case 'P':
    return packedText(asInteger(value), f.decimals);
  case 'I':
  case 's':
  case 'b':
    return packedText(asInteger(value), 0);
  case 'F': {
    double d = value.kind == SimSqlValue::kReal ? value.real : static_cast<double>(asInteger(value));
    char text[40];
    std::snprintf(text, sizeof text, "%.16E", d);
    return text;
  }
  case 'X': {
    std::string bytes = asText(value);
    bytes.resize(f.intlength, '\0');
    return SimHex(bytes);
  }
  default: {
    std::string text = asText(value);
    return text.substr(0, f.leng);
  }
  }
}

uint32_t SimAppTextWidth(const SimAppField &f) {
  switch (f.inttype) {
  case 'P':
    return f.leng + (f.decimals > 0 ? 1 : 0) + 1;
  case 'I':
    return 11;
  case 's':
    return 6;
  case 'b':
    return 3;
  case 'F':
    return 24;
  case 'X':
    return 2 * f.intlength;
  default:
    return f.leng;
  }
}

bool SimAppTextRightAligned(const SimAppField &f) {
  return f.inttype == 'P' || f.inttype == 'I' || f.inttype == 's' || f.inttype == 'b' ||
         f.inttype == 'F';
}

bool SimAppInsertStatement(const SimAppTable &table,
                           const std::vector<std::pair<std::string, std::string>> &values,
                           std::string *sql, std::vector<SimSqlValue> *row, std::string *error) {
  row->clear();
  std::string columns, marks;
  for (const SimAppField &f : table.fields) {
    row->push_back(SimAppInitialValue(f));
    columns += (columns.empty() ? "" : ", ") + SimAppQuote(f.name);
    marks += marks.empty() ? "?" : ", ?";
  }
  for (const auto &[name, text] : values) {
    size_t i = 0;
    while (i < table.fields.size() && table.fields[i].name != name)
      ++i;
    std::string why;
    if (i == table.fields.size() || !SimAppValueFromText(table.fields[i], text, &(*row)[i], &why)) {
      *error = table.name + "-" + name + ": " + (why.empty() ? "no such field" : "'" + text + "' " + why);
      return false;
    }
  }
  *sql = "INSERT INTO " + SimAppQuote(table.name) + "(" + columns + ") VALUES(" + marks + ")";
  return true;
}

bool SimAppInsert(SimDb &db, const SimAppTable &table,
                  const std::vector<std::pair<std::string, std::string>> &values,
                  std::string *error) {
  std::string sql;
  std::vector<SimSqlValue> row;
  if (!SimAppInsertStatement(table, values, &sql, &row, error))
    return false;
  SimStatement insert(db, sql.c_str());
  for (size_t i = 0; i < row.size(); ++i)
    insert.Bind(static_cast<int>(i + 1), row[i]);
  if (!insert.Run()) {
    *error = "cannot insert into " + table.name;
    return false;
  }
  return true;
}
