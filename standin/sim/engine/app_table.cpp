// SimAppTable: catalogue, storage and value forms of the application tables.
#include "sim/engine/app_table.h"

#include "sim/engine/dictionary.h"
#include "sim/engine/text.h"

#include <algorithm>
#include <charconv>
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
    {"SBOOK", kSimAuthBookings}, {"SCUSTOM", kSimAuthBookings}, {"ZWIDEDEMO", kSimAuthDemo},
    {"ZLONGDEMO", kSimAuthDemo},
};

// A packed value in units of its last decimal must fit 64 bits.
constexpr uint32_t kMaxPackedDigits = 18;

// Accepts only nonempty names made of uppercase letters, digits and underscores. SimAppQuote does
// not escape quotes, so a name that reaches SQL text is checked here first.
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

// Splits text into a sign and its whole and fraction digits. A leading sign is taken before a
// trailing one, so "-5-" leaves "5-", which then fails the digit check. It needs a digit on at
// least one side of the point: "" and "." fail, while "5." and ".5" pass. For example, "007.250-"
// gives negative, whole "7" and fraction "25".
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

// Stores the value as an integer count of the field's last decimal. For leng 15 and decimals 2,
// "1234.5-" has whole "1234" and fraction "5"; 4 + 2 <= 15, so digits becomes "123450" and the
// result is -123450. All decimals places are reserved, so leng 5 with decimals 2 allows at most 3
// whole digits.
bool packedFromText(const SimAppField &f, std::string_view text, SimSqlValue *value,
                    std::string *why) {
  Decimal d;
  if (!parseDecimal(text, &d))
    return refuse(why, "is no number");
  if (d.fraction.size() > f.decimals)
    return refuse(why, "has more decimals than the field (" + std::to_string(f.decimals) + ")");
  if (d.whole.size() + f.decimals > f.leng)
    return refuse(why, "does not fit the field's " + std::to_string(f.leng) + " digits");
  // Pads the fraction on the right to exactly decimals digits. digits stays empty only for a zero
  // in a field with no decimals, hence the empty check before strtoll.
  std::string digits = d.whole + d.fraction + std::string(f.decimals - d.fraction.size(), '0');
  // Eighteen digits always fit int64_t, so strtoll cannot overflow.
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
  // More than 10 digits lies outside every range here, so INT64_MAX is used without parsing. The
  // prefixed "0" lets an empty whole, as from "000", parse as 0.
  int64_t v = d.whole.size() > 10 ? INT64_MAX : std::strtoll(("0" + d.whole).c_str(), nullptr, 10);
  v = d.negative ? -v : v;
  if (v < low || v > high)
    return refuse(why, "lies outside " + std::to_string(low) + " to " + std::to_string(high));
  *value = SimSqlValue::Integer(v);
  return true;
}

// Checks the shape by hand before strtod, so strtod's extra forms such as hex, inf or nan never
// pass. A trailing minus rules out a leading sign and negates the result: "1.5E3-" gives -1500,
// while "-1.5-" is refused. An exponent needs at least one digit after its optional sign.
bool floatFromText(std::string_view text, SimSqlValue *value, std::string *why) {
  std::string_view t = SimTrim(text);
  bool trailingMinus = !t.empty() && t.back() == '-';
  if (trailingMinus)
    t.remove_suffix(1);
  // [sign] digits [. digits] [E [sign] digits]: nothing else (no hex, no inf)
  size_t i = 0, digits = 0;
  // Advances i over a run of digits and returns how many it passed.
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
  // The i != t.size() check refuses anything left after the number, such as a second point or
  // letters.
  if (!valid || i != t.size())
    return refuse(why, "is no number");
  double v = std::strtod(std::string(t).c_str(), nullptr);
  // Overflow to infinity, as from "1E999", is refused rather than stored.
  if (!std::isfinite(v))
    return refuse(why, "is out of range");
  *value = SimSqlValue::Real(trailingMinus ? -v : v);
  return true;
}

// Each pair of hex digits fills one byte from the left, and the remaining bytes of intlength stay
// zero. So "AB" for intlength 2 stores AB 00, and an empty text stores all zeros. An odd count, or
// more than 2*intlength digits, is refused before any byte is read, which keeps text[i + 1] in
// bounds.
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

// For N, leading zeros beyond leng are dropped and the rest is left-padded with zeros: for leng 4,
// "00123" becomes "0123" and "12" becomes "0012". D and T get no padding, so any nonempty text
// must have exactly leng digits. The digits are not checked as valid dates or times.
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

// Gives the SQLite column type per type letter. Packed and the other integer forms are INTEGER; C
// and any unknown letter are TEXT. This must match the value kinds from SimAppInitialValue and
// SimAppValueFromText.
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

// The integer a stored number holds (a text or real only when the file was
// edited from outside).
int64_t cellInteger(const SimSqlCell &v) {
  switch (v.kind) {
  case SimSqlValue::kInteger:
    return v.integer;
  case SimSqlValue::kReal:
    // 9.2e18 lies below INT64_MAX, so llround cannot overflow. NaN, infinity and larger magnitudes
    // read as 0.
    return std::isfinite(v.real) && std::fabs(v.real) < 9.2e18 ? std::llround(v.real) : 0;
  case SimSqlValue::kText:
  case SimSqlValue::kBlob: {
    int64_t n = 0;
    std::string_view t = SimTrim(v.bytes);
    // from_chars stops at the first character that is not part of a number and leaves n at 0 when
    // none starts the text.
    std::from_chars(t.data(), t.data() + t.size(), n);
    return n;
  }
  default:
    return 0;
  }
}

// Copies text left-aligned into the width characters at column, blanks
// behind it, cut on the right.
void writeLeft(std::string_view text, char *column, uint32_t width) {
  // Text longer than width is cut, and width - n blanks follow it, so all width characters are
  // always written.
  size_t n = std::min<size_t>(text.size(), width);
  std::memcpy(column, text.data(), n);
  std::memset(column + n, ' ', width - n);
}

// Writes text (sign included) right-aligned into width characters.
void writeRight(const char *text, size_t n, char *column, uint32_t width) {
  // Requires n <= width; each caller checks that first.
  std::memset(column, ' ', width - n);
  std::memcpy(column + width - n, text, n);
}

// A scaled packed value or an integer: digits, a point before the last
// decimals, then '-' or a blank; a text too wide for the column as ABAP's
// MOVE to a character field cuts it.
void writeNumber(int64_t scaled, uint32_t decimals, char *column, uint32_t width) {
  // For scaled -123456, decimals 2 and width 8, the result is "1234.56-". At width 7, a positive
  // 123456 drops its blank and gives "1234.56". At width 5 it keeps the last five characters,
  // "34.56", and marks the first, giving "*4.56".
  bool negative = scaled < 0;
  // Negating in unsigned arithmetic keeps INT64_MIN representable.
  uint64_t v = negative ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
  // 72 characters hold the sign, at most 40 decimals, the point and the 20 digits of a uint64_t.
  char text[72];
  char *end = text + sizeof text, *at = end;
  *--at = negative ? '-' : ' ';
  uint32_t places = std::min(decimals, 40u);
  for (uint32_t i = 0; i < places; ++i, v /= 10)
    *--at = static_cast<char>('0' + v % 10);
  if (places > 0)
    *--at = '.';
  // The do-while writes at least one digit before the point, so 5 with decimals 2 becomes "0.05 ".
  do {
    *--at = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0);
  size_t n = static_cast<size_t>(end - at);
  if (n <= width)
    return writeRight(at, n, column, width);
  if (!negative)
    --end, --n; // a positive value gives up its blank first
  if (n <= width)
    return writeRight(at, n, column, width);
  if (width == 0)
    return;
  // Keeps the rightmost width characters (the decimals and a negative sign) and cuts the
  // high-order digits.
  std::memcpy(column, end - width, width);
  column[0] = '*';
}

// A floating-point value in scientific notation, its mantissa rounded to
// as many digits as the column holds.
void writeFloat(double v, char *column, uint32_t width) {
  char text[64];
  int precision = 16;
  // Starts with 16 mantissa decimals (17 significant digits). Each retry drops at least as many
  // decimals as the text is too wide. For 1234.5 at width 10, "1.2345000000000000E+03" is 22 wide,
  // so precision falls by 12 to 4, giving "1.2345E+03". If even precision 0 is too wide, as
  // "1E+03" at width 4, the column becomes all '*'.
  int n = std::snprintf(text, sizeof text, "%.*E", precision, v);
  while (n > static_cast<int>(width) && precision > 0) {
    precision = std::max(0, precision - std::max(1, n - static_cast<int>(width)));
    n = std::snprintf(text, sizeof text, "%.*E", precision, v);
  }
  if (n > 0 && n <= static_cast<int>(width))
    return writeRight(text, static_cast<size_t>(n), column, width);
  std::memset(column, '*', width);
}

// Raw bytes, intlength of them (missing ones zero), as hexadecimal digits.
void writeHex(std::string_view bytes, uint32_t intlength, char *column, uint32_t width) {
  static const char kHex[] = "0123456789ABCDEF";
  // Hex digits past width are cut, bytes missing from a short blob print as 00, and columns past
  // 2*intlength are blanked.
  uint32_t digits = std::min(width, 2 * intlength);
  for (uint32_t i = 0; i < digits; ++i) {
    unsigned char byte = i / 2 < bytes.size() ? static_cast<unsigned char>(bytes[i / 2]) : 0;
    column[i] = kHex[i % 2 == 0 ? byte >> 4 : byte & 0x0F];
  }
  std::memset(column + digits, ' ', width - digits);
}

// A character-like value; a number in a text column (an edit from outside)
// is written as its digits.
void writeCharacters(const SimSqlCell &v, char *column, uint32_t width) {
  // number holds any int64_t from to_chars or %.17g output. A negative snprintf return is clamped
  // to an empty text.
  char number[32];
  std::string_view text = v.bytes;
  if (v.kind == SimSqlValue::kInteger)
    text = std::string_view(number, static_cast<size_t>(std::to_chars(number, number + sizeof number, v.integer).ptr - number));
  else if (v.kind == SimSqlValue::kReal)
    text = std::string_view(number, static_cast<size_t>(std::max(0, std::snprintf(number, sizeof number, "%.17g", v.real))));
  writeLeft(text, column, width);
}

} // namespace

// Does a linear, exact, case-sensitive match against the catalogue. SimAppTableLoad uses its null
// result to refuse any other table.
const char *SimAppTableAuthGroup(std::string_view name) {
  for (const CatalogueEntry &e : kCatalogue)
    if (name == e.name)
      return e.authGroup;
  return nullptr;
}

// *table is reset only after the catalogue and dictionary checks pass. A later field with an
// invalid name, or with a type that is not one letter, returns false with *table partly filled.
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
  // Client dependence is judged from the first field's name alone.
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

// An existing table counts as success with *created left false, and its columns are not compared
// with the dictionary. Field texts load in language "E", since only the layout is used here.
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
    // Packed values are stored as int64_t units of the last decimal, which holds 18 digits, the
    // same limit packedFromText enforces.
    if (f.inttype == 'P' && f.leng > kMaxPackedDigits) {
      *error = std::string(name) + "-" + f.name + ": packed fields hold at most 18 digits here";
      return false;
    }
    columns += SimAppQuote(f.name) + " " + columnType(f.inttype) + " NOT NULL, ";
    if (f.key)
      key += (key.empty() ? "" : ", ") + SimAppQuote(f.name);
  }
  // SQLite requires a PRIMARY KEY for a WITHOUT ROWID table, so a table with no key field is
  // refused.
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

// These are the values a row takes for fields that are not given. The layout matches columnType,
// so stored kinds agree with the column types.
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
    // Only the characters SimTrimRight keeps are measured against leng.
    std::string_view kept = SimTrimRight(text);
    if (kept.size() > f.leng)
      return refuse(why, "is longer than the field (" + std::to_string(f.leng) + ")");
    *value = SimSqlValue::Text(std::string(kept));
    return true;
  }
  }
}

// The width is leng for every type, so an X field shows min(leng, 2*intlength) hex digits.
uint32_t SimAppColumnWidth(const SimAppField &f) { return f.leng; }

// column must hold SimAppColumnWidth(f) characters, and every writer fills all of them. Packed and
// integer fields share writeNumber; only packed passes its decimals.
void SimAppWriteColumn(const SimAppField &f, const SimSqlCell &value, char *column) {
  uint32_t width = SimAppColumnWidth(f);
  switch (f.inttype) {
  case 'P':
    return writeNumber(cellInteger(value), f.decimals, column, width);
  case 'I':
  case 's':
  case 'b':
    return writeNumber(cellInteger(value), 0, column, width);
  case 'F':
    // An F cell that is not real is read through cellInteger.
    return writeFloat(value.kind == SimSqlValue::kReal ? value.real : static_cast<double>(cellInteger(value)),
                      column, width);
  case 'X':
    return writeHex(value.bytes, f.intlength, column, width);
  default:
    return writeCharacters(value, column, width);
  }
}

// Starts every column at its initial value, then converts each given pair into its field's slot,
// so a name given twice keeps its last text. Columns and ? marks follow field order, so row[i]
// binds to parameter i + 1. On failure, *row is partly filled and *sql is unchanged.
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
    // why stays empty only when no field matched, because every refusal sets it; the message tells
    // the two cases apart that way.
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
  // On a failing Run, the error gives only the table's name, not the database's reason.
  if (!insert.Run()) {
    *error = "cannot insert into " + table.name;
    return false;
  }
  return true;
}
