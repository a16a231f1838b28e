// The table-reading area: RFC_READ_TABLE with its dictionary structures
// RFC_DB_OPT, RFC_DB_FLD and TAB512.
//
// RFC_READ_TABLE reads rows of an application table (engine/app_table.h) of
// the logon client, always in primary-key order, so that every call returns
// the same rows in the same order and a reader can join field groups by
// position. The caller's condition is parsed (read_table/where.h) and bound; no
// text of the caller reaches the SQL text. FIELDS describes the chosen
// fields: OFFSET and LENGTH in the line, TYPE the ABAP type letter,
// FIELDTEXT in the logon language. Lines of DATA hold text, as R/3's
// RFC_READ_TABLE writes them: it takes each column's width from the name
// table (DNTAB-DDLEN, the field's dictionary length: SFLIGHT-PRICE 15,
// SEATSMAX 10), moves the field into its column with ABAP's MOVE (numbers
// right-aligned, a trailing minus; see SimAppWriteColumn) and, with a
// DELIMITER, puts it between the columns, counting one character for it in
// OFFSET (public copies of the function module's source show this; a blank
// DELIMITER counts nothing, as ABAP's STRLEN of a blank is 0).
// Exceptions: TABLE_NOT_AVAILABLE (no application table), TABLE_WITHOUT_DATA
// (a structure of the dictionary), NOT_AUTHORIZED
// (no S_TABU_DIS for its authorization group), FIELD_NOT_VALID,
// OPTION_NOT_VALID, DATA_BUFFER_EXCEEDED (the chosen columns pass the 512
// characters of a line; only when rows are asked for, so NO_DATA 'X'
// describes any table whole).
#include "sim/engine/app_table.h"
#include "sim/engine/areas.h"
#include "sim/engine/call.h"
#include "sim/engine/control_hooks.h"
#include "sim/engine/dictionary.h"
#include "sim/engine/logon.h"
#include "sim/engine/repository.h"
#include "sim/engine/text.h"
#include "sim/engine/value.h"
#include "sim/read_table/read_cursor.h"
#include "sim/read_table/where.h"

#include <algorithm>

namespace {

constexpr uint32_t kLineLength = 512;
// DATA of one call stays below this many bytes; more is a runtime error, as
// an R/3 work process runs out of memory.
constexpr size_t kMaxDataBytes = size_t{128} << 20;
// Most room taken for DATA's lines before the first row.
constexpr uint64_t kReserveBytes = uint64_t{1} << 20;

// One chosen field and its place in the line.
struct Column {
  const SimAppField *field;
  uint64_t offset;
  uint32_t length;
};

// The chosen fields in the order of FIELDS (every field when it is empty);
// false after raising FIELD_NOT_VALID. Names are compared as given, as
// R/3's source compares them with the dictionary's: `carrid` or ` CARRID`
// is no field.
bool chooseFields(SimCall &call, const SimAppTable &table, std::vector<const SimAppField *> *out) {
  WireTable *fields = SimCallTable(call, "FIELDS");
  uint32_t rows = fields != nullptr ? fields->rowCount : 0;
  for (uint32_t i = 0; i < rows; ++i) {
    std::string name = SimValueText(fields->layout, SimTableRow(*fields, i), "FIELDNAME");
    const SimAppField *found = nullptr;
    for (const SimAppField &f : table.fields)
      if (f.name == name)
        found = &f;
    if (found == nullptr) {
      SimCallRaise(call, "FIELD_NOT_VALID",
                   "Field '" + name + "' is not a field of table " + table.name);
      return false;
    }
    out->push_back(found);
  }
  if (rows == 0)
    for (const SimAppField &f : table.fields)
      out->push_back(&f);
  return true;
}

// Columns side by side, a delimiter between two when one is given. The
// width counts in 64 bits: a caller may name a field millions of times, and
// a sum that wrapped would pass the 512-character check.
std::vector<Column> layOut(const std::vector<const SimAppField *> &fields, bool delimited,
                           uint64_t *width) {
  std::vector<Column> columns;
  uint64_t at = 0;
  for (const SimAppField *f : fields) {
    if (delimited && !columns.empty())
      ++at;
    uint32_t length = SimAppColumnWidth(*f);
    columns.push_back({f, at, length});
    at += length;
  }
  *width = at;
  return columns;
}

void describe(SimCall &call, const std::vector<Column> &columns) {
  WireTable *fields = SimCallEmptyTable(call, "FIELDS");
  if (fields == nullptr)
    return;
  for (const Column &c : columns) {
    char *row = SimTableAppend(*fields);
    const WireLayout &l = fields->layout;
    SimValueSetText(l, row, "FIELDNAME", c.field->name);
    SimValueSetInt(l, row, "OFFSET", c.offset);
    SimValueSetInt(l, row, "LENGTH", c.length);
    SimValueSetText(l, row, "TYPE", std::string(1, c.field->inttype));
    SimValueSetText(l, row, "FIELDTEXT", c.field->text);
  }
}

// Writes one field's text into its column, and the delimiter before it.
void put(const Column &c, const SimSqlCell &value, char delimiter, char *line) {
  SimAppWriteColumn(*c.field, value, line + c.offset);
  if (delimiter != '\0' && c.offset > 0)
    line[c.offset - 1] = delimiter;
}

// The identity of a query for the cursors: table, client and condition.
std::string queryIdentity(const SimAppTable &table, const std::string &client,
                          const SimWhere &where) {
  std::string id = table.name + '\x1f' + client + '\x1f' + where.sql;
  for (const SimSqlValue &v : where.values) {
    id += '\x1f' + std::to_string(v.kind) + ':' + std::to_string(v.integer) + ':' +
          std::to_string(v.real) + ':' + std::to_string(v.bytes.size()) + ':' + v.bytes;
  }
  return id;
}

struct Page {
  uint64_t skip = 0;
  uint64_t count = 0; // 0: every row
};

// The key fields in order, without the client.
std::vector<const SimAppField *> keyFields(const SimAppTable &table) {
  std::vector<const SimAppField *> key;
  for (const SimAppField &f : table.fields)
    if (f.key && !(table.clientDependent && f.name == "MANDT"))
      key.push_back(&f);
  return key;
}

// The values of the leading key fields that the condition fixes, short of
// the last key field: every row of the query has them, so a block goes on
// after a key by the key fields behind them alone.
std::vector<SimSqlValue> fixedLead(const std::vector<const SimAppField *> &key,
                                   const SimWhere &where) {
  std::vector<SimSqlValue> lead;
  for (size_t i = 0; i + 1 < key.size(); ++i) {
    auto fixed = std::find_if(where.fixed.begin(), where.fixed.end(),
                              [&](const SimWhereFixed &f) { return f.field == key[i]->name; });
    if (fixed == where.fixed.end())
      break;
    lead.push_back(fixed->value);
  }
  return lead;
}

// A bound of the condition's key span on the key fields behind the fixed
// leading ones: empty when it says nothing more of them. *whole stays true
// when the fixed fields and the result say all the bound says; it turns
// false when the bound names other values for them (the condition then
// holds no row, but its test has to say so).
SimKeyBound beyondLead(const SimKeyBound &bound, const std::vector<SimSqlValue> &lead, bool *whole) {
  size_t common = std::min(bound.values.size(), lead.size());
  if (!std::equal(bound.values.begin(), bound.values.begin() + static_cast<std::ptrdiff_t>(common),
                  lead.begin())) {
    *whole = false;
    return SimKeyBound();
  }
  if (bound.values.size() <= lead.size()) {
    *whole = *whole && (bound.inclusive || bound.values.empty());
    return SimKeyBound();
  }
  return {{bound.values.begin() + static_cast<std::ptrdiff_t>(lead.size()), bound.values.end()},
          bound.inclusive};
}

// Where a block's rows lie in the key: the fixed leading key fields, the
// condition's key span behind them and the key a block continues after.
struct KeyWay {
  std::vector<SimSqlValue> lead;
  SimKeyBound low;  // left out when the block continues after a key
  SimKeyBound high;
  bool filter = true; // false when lead, low and high alone choose the rows
  bool resume = false;
};

// "AND (K2, K3) >= (?, ?)": the key fields from `from` on, as many as
// values, compared with as many marks.
std::string keyComparison(const std::vector<const SimAppField *> &key, size_t from, size_t count,
                          const char *op) {
  std::string fields, marks;
  for (size_t i = from; i < from + count; ++i) {
    fields += (fields.empty() ? "" : ", ") + SimAppQuote(key[i]->name);
    marks += marks.empty() ? "?" : ", ?";
  }
  return std::string(" AND (") + fields + ") " + op + " (" + marks + ")";
}

// The SELECT of a block: the columns and the key, the client's rows with the
// fixed leading key fields, the condition as a filter, the rows of its key
// span and, when the block continues after a key, the rows beyond it.
// SQLite then walks the primary key from the first key of the span (or the
// key it continues after) to the span's last, and tests the condition row
// by row (unless the span is exactly the condition's rows, as a key range's
// is): were the condition's own terms on key fields its way in, each
// block would start again where they start (or sort the rest of the query
// to put it in key order), and a read in blocks would cost the square of
// its rows. The span's lower bound is left out of a block that continues:
// SQLite would start there rather than after the key.
std::string blockSql(const SimAppTable &table, const std::vector<Column> &columns,
                     const std::vector<const SimAppField *> &key, const SimWhere &where,
                     const KeyWay &way) {
  std::string sql = "SELECT ";
  for (const Column &c : columns)
    sql += SimAppQuote(c.field->name) + ", ";
  std::string order;
  for (const SimAppField *k : key)
    order += (order.empty() ? "" : ", ") + SimAppQuote(k->name);
  sql += order + " FROM " + SimAppQuote(table.name) + " WHERE 1";
  if (table.clientDependent)
    sql += " AND \"MANDT\" = ?";
  size_t leadCount = way.lead.size();
  for (size_t i = 0; i < leadCount; ++i)
    sql += " AND " + SimAppQuote(key[i]->name) + " = ?";
  if (way.filter)
    sql += " AND (" + where.filter + ")";
  if (!way.resume && !way.low.values.empty())
    sql += keyComparison(key, leadCount, way.low.values.size(), way.low.inclusive ? ">=" : ">");
  if (way.resume)
    sql += keyComparison(key, leadCount, key.size() - leadCount, ">");
  if (!way.high.values.empty())
    sql += keyComparison(key, leadCount, way.high.values.size(), way.high.inclusive ? "<=" : "<");
  return sql + " ORDER BY " + order + " LIMIT ? OFFSET ?";
}

// Selects the page's rows into DATA, continuing from a remembered position
// when there is one at or before the page.
void selectPage(SimCall &call, const SimAppTable &table, const std::vector<Column> &columns,
                uint64_t width, char delimiter, const SimWhere &where, Page page) {
  std::vector<const SimAppField *> key = keyFields(table);
  KeyWay way;
  way.lead = fixedLead(key, where);
  bool whole = where.key.exact;
  way.low = beyondLead(where.key.low, way.lead, &whole);
  way.high = beyondLead(where.key.high, way.lead, &whole);
  way.filter = !where.filter.empty() && !whole;
  std::string identity = queryIdentity(table, call.logon.client, where);
  auto generation = SimReadGeneration(*call.db);
  SimReadPosition from;
  bool resume = call.readCursors != nullptr && *call.readCursors &&
                SimReadCursorsFind(**call.readCursors, identity, generation, page.skip, &from) &&
                !from.key.empty();
  if (!resume)
    from = SimReadPosition();
  way.resume = resume;

  std::string sql = blockSql(table, columns, key, where, way);
  SimStatement select(*call.db, sql.c_str());
  if (!select.Ok()) {
    SimCallFail(call, kSimCallDbErrorKey, "The database cannot evaluate the condition");
    return;
  }
  select.TakeSteps(); // what a kept statement counted in an earlier, broken-off read
  int bind = 0;
  if (table.clientDependent)
    select.Bind(++bind, call.logon.client);
  auto bindAll = [&](const std::vector<SimSqlValue> &values, size_t first) {
    for (size_t i = first; i < values.size(); ++i)
      select.Bind(++bind, values[i]);
  };
  bindAll(way.lead, 0);
  if (way.filter)
    bindAll(where.values, 0);
  if (!resume)
    bindAll(way.low.values, 0);
  bindAll(from.key, way.lead.size());
  bindAll(way.high.values, 0);
  select.Bind(++bind, page.count == 0 ? int64_t{-1} : static_cast<int64_t>(page.count));
  select.Bind(++bind, static_cast<int64_t>(page.skip - from.rows));

  WireTable *data = SimCallEmptyTable(call, "DATA");
  if (data == nullptr)
    return;
  // Lines are written into one blank line and kept as the reply carries
  // them, without their trailing blanks: a block never holds 512 bytes a row.
  data->trimmed = true;
  std::string line(data->layout.length, ' ');
  size_t used = std::min<size_t>(width, line.size());
  // Room for the rows of a block at once, so that the lines are not moved
  // as they grow; a larger page grows from there.
  uint64_t rows = std::min<uint64_t>(page.count, kReserveBytes);
  data->rows.reserve(static_cast<size_t>(std::min<uint64_t>(rows * (4 + used), kReserveBytes)));
  uint64_t served = 0;
  std::vector<SimSqlValue> last;
  while (select.Row()) {
    if (size_t{data->rowCount + 1} * data->layout.length > kMaxDataBytes) {
      SimCallFail(call, "TSV_TNEW_PAGE_ALLOC_FAILED",
                  "No more memory for the rows of " + table.name + ": read them in blocks");
      return;
    }
    std::fill_n(line.begin(), used, ' ');
    for (size_t i = 0; i < columns.size(); ++i)
      put(columns[i], select.Cell(static_cast<int>(i)), delimiter, &line[0]);
    WireAppendTrimmedRow(data, line.data());
    ++served;
    last.clear(); // the key of the last row is where the next block starts
    for (size_t i = 0; i < key.size(); ++i)
      last.push_back(select.Value(static_cast<int>(columns.size() + i)));
  }
  SimControlCountReadSteps(select.TakeSteps());
  if (served > 0 && call.readCursors != nullptr && !key.empty()) {
    if (!*call.readCursors)
      *call.readCursors = SimReadCursorsCreate();
    SimReadCursorsRemember(**call.readCursors, identity, generation,
                           {page.skip + served, std::move(last)});
  }
}

// The rows that ROWSKIPS and ROWCOUNT choose, by the arithmetic of R/3's
// source (public copies of RFC_READ_TABLE): `IF rowcount > 0. rowcount =
// rowcount + rowskips.`, a row kept when `sy-dbcnt GT rowskips`, the read
// ended when `rowcount > 0 AND sy-dbcnt GE rowcount`. A negative ROWSKIPS
// skips nothing and shortens ROWCOUNT by as many rows; when that leaves no
// positive count, every row comes.
Page pageOf(int64_t skip, int64_t count) {
  uint64_t skipped = skip > 0 ? static_cast<uint64_t>(skip) : 0;
  int64_t last = count > 0 ? count + skip : 0;
  return {skipped, last > 0 ? static_cast<uint64_t>(last) - skipped : 0};
}

void readTable(SimCall &call) {
  // The name as given: R/3 finds no table `sflight`.
  std::string name = SimCallImportText(call, "QUERY_TABLE");
  SimAppTable table;
  if (!SimAppTableLoad(*call.db, name, call.logon.language, &table)) {
    // R/3 asks the dictionary for the name first: unknown is
    // TABLE_NOT_AVAILABLE, a structure (table class INTTAB) is
    // TABLE_WITHOUT_DATA, as public copies of RFC_READ_TABLE's source show.
    if (SimDictionaryIsStructure(*call.db, name))
      SimCallRaise(call, "TABLE_WITHOUT_DATA", "Table '" + name + "' is a structure without data");
    else
      SimCallRaise(call, "TABLE_NOT_AVAILABLE", "Table '" + name + "' is not available");
    return;
  }
  if (!SimLogonAuthorized(*call.db, call.logon.client, call.logon.user, "S_TABU_DIS",
                          table.authGroup)) {
    SimCallRaise(call, "NOT_AUTHORIZED",
                 "No authorization to display table " + table.name + " (S_TABU_DIS " +
                     table.authGroup + ")");
    return;
  }
  std::vector<const SimAppField *> chosen;
  if (!chooseFields(call, table, &chosen))
    return;
  std::string delimiterText = SimCallImportText(call, "DELIMITER");
  char delimiter = delimiterText.empty() ? '\0' : delimiterText[0];
  bool noData = !SimCallImportText(call, "NO_DATA").empty();
  uint64_t width = 0;
  std::vector<Column> columns = layOut(chosen, delimiter != '\0', &width);
  if (!noData && width > kLineLength) {
    SimCallRaise(call, "DATA_BUFFER_EXCEEDED",
                 "The chosen fields of " + table.name + " need " + std::to_string(width) +
                     " characters; a line holds 512");
    return;
  }
  std::vector<std::string> lines;
  if (WireTable *options = SimCallTable(call, "OPTIONS"))
    for (uint32_t i = 0; i < options->rowCount; ++i)
      lines.push_back(SimValueText(options->layout, SimTableRow(*options, i), "TEXT"));
  SimWhere where;
  std::string why;
  if (!SimWhereParse(lines, table.fields, &where, &why)) {
    SimCallRaise(call, "OPTION_NOT_VALID", "Invalid condition: " + why);
    return;
  }
  describe(call, columns);
  SimCallEmptyTable(call, "DATA");
  if (noData)
    return;
  selectPage(call, table, columns, width, delimiter, where,
             pageOf(SimCallImportInt(call, "ROWSKIPS"), SimCallImportInt(call, "ROWCOUNT")));
}

} // namespace

bool SimReadTableSeedDictionary(SimDb &db, bool, std::string *error) {
  // R/3's texts where a public source has them: RFC_DB_FLD's in English as
  // datapanda.eu/en/sap/table/RFC_DB_FLD lists them, the German of
  // RFC_DB_FLD, RFC_DB_OPT and TAB512 as the SAP .NET Connector model that
  // marcpab/EAI2023 generated from a system documents them
  // (EAI.SAPNco.Utils/Model/_structure/*.autogen.cs). The English texts of
  // RFC_DB_OPT-TEXT and TAB512-WA and both texts of SOID-ACCNT are our own.
  return SimDictionaryDefine(db, "RFC_DB_OPT", false,
                             {{"TEXT", "CHAR", 72, 0, "Line of a WHERE condition",
                               "Textzeile einer Nachricht"}},
                             error) &&
         SimDictionaryDefine(
             db, "RFC_DB_FLD", false,
             {{"FIELDNAME", "CHAR", 30, 0, "Field Name", "Feldname"},
              {"OFFSET", "NUMC", 6, 0, "Offset of a field", "Offset eines Feldes in Workarea"},
              {"LENGTH", "NUMC", 6, 0, "Length (No. of Characters)", "Länge (Anzahl der Zeichen)"},
              {"TYPE", "CHAR", 1, 0, "ABAP data type (C,D,N,...)", "ABAP-Datentyp (C,D,N,...)"},
              {"FIELDTEXT", "CHAR", 60, 0, "Short Description of Repository Objects",
               "Kurzbeschreibung von Repository-Objekten"}},
             error) &&
         SimDictionaryDefine(db, "TAB512", false,
                             {{"WA", "CHAR", 512, 0, "Line of 512 characters",
                               "Charakterfeld der Länge 512"}},
                             error) &&
         SimDictionaryDefine(db, "SOID", false,
                             {{"ACCNT", "INT4", 10, 0, "Number of rows", "Anzahl der Zeilen"}},
                             error);
}

void SimReadTableAddFunctions(std::vector<SimFunctionDef> *defs) {
  // QUERY_TABLE is LIKE DD02L-TABNAME, as public copies of the module's
  // source declare it.
  //
  // The short texts are R/3's: in English as PyRFC reports them in
  // dyvenia/viadot's SAP RFC tests (test_get_function_parameters; ROWSKIPS
  // and ROWCOUNT have none), and as SE37's call pattern writes them beside
  // the parameters and exceptions in ABAP programs on GitHub that call the
  // module ("Table read", "QUERY_TABLE not active in Dictionary", ...); in
  // German as the SAP .NET Connector model of marcpab/EAI2023 documents the
  // parameters (EAI.SAPNco.Utils/Model/RFC_READ_TABLE.autogen.cs). Those
  // sources come from later releases, whose module has more parameters;
  // these texts are taken to be 4.6C's. The German texts of the exceptions
  // are our own.
  defs->push_back(
      {"RFC_READ_TABLE",
       readTable,
       {{'I', "QUERY_TABLE", "DD02L-TABNAME", nullptr, "Table read", "Tabelle, aus der gelesen wird"},
        {'I', "DELIMITER", "SONV-FLAG", "SPACE", "Sign for indicating field limits in DATA",
         "Zeichen für Markierung von Feldgrenzen in DATA"},
        {'I', "NO_DATA", "SONV-FLAG", "SPACE", "If <> SPACE, only FIELDS is filled",
         "falls <> SPACE, wird nur FIELDS gefüllt"},
        {'I', "ROWSKIPS", "SOID-ACCNT", "0", "", "Erste <rowskips> Treffer überspringen"},
        {'I', "ROWCOUNT", "SOID-ACCNT", "0", "", "Maximale Trefferanzahl"},
        {'T', "OPTIONS", "RFC_DB_OPT", nullptr, "Selection entries, \"WHERE clauses\" (in)",
         "Selektionsangaben, \"WHERE-Klauseln\" (in)"},
        {'T', "FIELDS", "RFC_DB_FLD", nullptr, "Names (in) and structure (out) of fields read",
         "Namen (in) und Struktur (out) gelesener Felder"},
        {'T', "DATA", "TAB512", nullptr, "Data read (out)", "Gelesene Daten (512 Zeichen je Zeile)"},
        {'X', "TABLE_NOT_AVAILABLE", nullptr, nullptr, "QUERY_TABLE not active in Dictionary",
         "QUERY_TABLE im Dictionary nicht aktiv"},
        {'X', "TABLE_WITHOUT_DATA", nullptr, nullptr, "QUERY_TABLE is name of structure",
         "QUERY_TABLE ist Name einer Struktur"},
        {'X', "OPTION_NOT_VALID", nullptr, nullptr, "Selection entries (e.g. syntax) incorrect",
         "Selektionsangaben (z.B. Syntax) fehlerhaft"},
        {'X', "FIELD_NOT_VALID", nullptr, nullptr, "Field to be read not in table",
         "Zu lesendes Feld nicht in der Tabelle"},
        {'X', "NOT_AUTHORIZED", nullptr, nullptr, "User not authorized to access QUERY_TABLE",
         "Benutzer nicht berechtigt für QUERY_TABLE"},
        {'X', "DATA_BUFFER_EXCEEDED", nullptr, nullptr, "Selected fields do not fit into structure DATA",
         "Gewählte Felder passen nicht in die Struktur DATA"}}});
}
