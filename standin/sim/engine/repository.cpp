// SimRepository: registration table and interface rows.
#include "sim/engine/repository.h"

#include "sim/engine/areas.h"
#include "sim/engine/dictionary.h"
#include "sim/engine/text.h"

#include <cstring>

// Built once, on first use, by letting each area of SimAreas append its registrations in turn.
// Later calls return the same vector, so the pointers that SimRepositoryFind hands out stay valid
// for the whole process.
const std::vector<SimFunctionDef> &SimRepositoryDefs() {
  static const std::vector<SimFunctionDef> defs = [] {
    std::vector<SimFunctionDef> all;
    for (const SimArea &area : SimAreas())
      area.addFunctions(&all);
    return all;
  }();
  return defs;
}

// Linear, case-sensitive scan in registration order, so the first of two registrations with the
// same name wins. runCall uppercases the name before it asks.
const SimFunctionDef *SimRepositoryFind(std::string_view name) {
  for (const SimFunctionDef &def : SimRepositoryDefs())
    if (name == def.name)
      return &def;
  return nullptr;
}

namespace {

// Fills type, length and dictionary names of a row from its reference.
bool resolve(SimDb &db, const SimFunctionDef &def, const SimParameterDef &p,
             SimInterfaceRow *row, std::string *error) {
  // An exception has no reference, so its row keeps empty names and zero length, position and
  // decimals.
  if (p.paramClass == 'X')
    return true;
  std::string reference = p.reference != nullptr ? p.reference : "";
  // The reference splits at its first dash: "ABC-XY" gives table "ABC" and field "XY". With no
  // dash, find returns npos and substr takes the whole reference as the table.
  size_t dash = reference.find('-');
  std::string table = reference.substr(0, dash);
  std::vector<SimFieldInfo> fields;
  uint32_t length = 0;
  if (!SimDictionaryFields(db, table, "E", &fields, &length)) {
    *error = std::string(def.name) + "-" + p.name + ": " + table + " is not in the dictionary";
    return false;
  }
  row->tabname = table;
  // Without a field, the parameter is the whole structure, and its length is the structure's total
  // length from the dictionary.
  if (dash == std::string::npos) {
    row->exid = p.paramClass == 'T' ? "" : "u"; // R/3's letter for a flat structure
    row->intlength = length;
    return true;
  }
  std::string field = reference.substr(dash + 1);
  for (const SimFieldInfo &f : fields) {
    if (f.name == field) {
      row->fieldname = field;
      row->exid = f.inttype;
      row->intlength = f.intlength;
      row->decimals = f.decimals;
      return true;
    }
  }
  *error = std::string(def.name) + "-" + p.name + ": " + reference + " is not in the dictionary";
  return false;
}

} // namespace

bool SimRepositoryStore(SimDb &db, const SimFunctionDef &def, std::string *error) {
  // Earlier rows of this function are removed first, so storing it again when a file is brought up
  // to a newer version replaces its interface instead of clashing on (funcname, seq).
  SimStatement(db, "DELETE FROM sim_function_param WHERE funcname = ?1").Bind(1, def.name).Run();
  SimStatement(db, "DELETE FROM sim_function_param_text WHERE funcname = ?1")
      .Bind(1, def.name)
      .Run();
  SimStatement(db, "INSERT OR REPLACE INTO sim_function(funcname) VALUES(?1)")
      .Bind(1, def.name)
      .Run();
  SimStatement insert(db, "INSERT INTO sim_function_param(funcname, seq, paramclass, parameter, "
                          "tabname, fieldname, exid, position, offset, intlength, decimals, "
                          "defaultval) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
  SimStatement text(db, "INSERT INTO sim_function_param_text(funcname, parameter, langu, stext) "
                        "VALUES(?1, ?2, ?3, ?4)");
  // Rows in R/3's order: imports, exports, tables, exceptions; POSITION and
  // OFFSET count within each class.
  int64_t rowNumber = 0;
  for (char cls : {'I', 'E', 'T', 'X'}) {
    uint32_t position = 0;
    uint32_t offset = 0;
    for (const SimParameterDef &p : def.parameters) {
      if (p.paramClass != cls)
        continue;
      SimInterfaceRow row;
      if (!resolve(db, def, p, &row, error))
        return false;
      // Position counts from 1 within the class. Offset is the sum of the earlier lengths of the
      // same class: imports of lengths 3 and 8 get offsets 0 and 3. Exceptions stay at offset 0.
      row.position = ++position;
      row.offset = cls == 'X' ? 0 : offset;
      offset += row.intlength;
      // Reset lets the one prepared statement serve every row.
      insert.Reset();
      insert.Bind(1, def.name)
          .Bind(2, ++rowNumber)
          .Bind(3, std::string_view(&cls, 1))
          .Bind(4, p.name)
          .Bind(5, row.tabname)
          .Bind(6, row.fieldname)
          .Bind(7, row.exid)
          .Bind(8, int64_t{row.position})
          .Bind(9, int64_t{row.offset})
          .Bind(10, int64_t{row.intlength})
          .Bind(11, int64_t{row.decimals})
          .Bind(12, p.defaultValue != nullptr ? p.defaultValue : "");
      if (!insert.Run()) {
        *error = std::string("cannot store the interface of ") + def.name;
        return false;
      }
      // A text is stored only for a language whose text is given, converted with SimLatin1.
      for (const auto &[language, t] : {std::pair{"E", p.textE}, std::pair{"D", p.textD}}) {
        if (t == nullptr)
          continue;
        text.Reset();
        text.Bind(1, def.name).Bind(2, p.name).Bind(3, language).Bind(4, SimLatin1(t)).Run();
      }
    }
  }
  return true;
}

bool SimRepositoryInterface(SimDb &db, std::string_view name, std::string_view language,
                            std::vector<SimInterfaceRow> *rows) {
  // Existence is checked on its own, so a function with no parameters still reports true, with no
  // rows.
  SimStatement function(db, "SELECT 1 FROM sim_function WHERE funcname = ?1");
  function.Bind(1, name);
  if (!function.Row())
    return false;
  // The LEFT JOIN keeps parameters that have no text in the language. ORDER BY seq returns the
  // rows in the order they were stored.
  SimStatement select(db, "SELECT p.paramclass, p.parameter, p.tabname, p.fieldname, p.exid, "
                          "p.position, p.offset, p.intlength, p.decimals, p.defaultval, t.stext "
                          "FROM sim_function_param p LEFT JOIN sim_function_param_text t "
                          "ON t.funcname = p.funcname AND t.parameter = p.parameter "
                          "AND t.langu = ?2 WHERE p.funcname = ?1 ORDER BY p.seq");
  select.Bind(1, name).Bind(2, language);
  // rows is cleared only once the function is known to exist, so on false the caller's vector is
  // left as it was.
  rows->clear();
  while (select.Row()) {
    SimInterfaceRow row;
    row.paramclass = select.Text(0);
    row.parameter = select.Text(1);
    row.tabname = select.Text(2);
    row.fieldname = select.Text(3);
    row.exid = select.Text(4);
    row.position = static_cast<uint32_t>(select.Int(5));
    row.offset = static_cast<uint32_t>(select.Int(6));
    row.intlength = static_cast<uint32_t>(select.Int(7));
    row.decimals = static_cast<uint32_t>(select.Int(8));
    row.defaultValue = select.Text(9);
    row.text = select.Text(10);
    rows->push_back(std::move(row));
  }
  return true;
}
