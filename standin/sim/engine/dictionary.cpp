// SimDictionary: definitions, layouts and field texts.
#include "sim/engine/dictionary.h"

#include "sim/engine/text.h"
#include "wire/marshal.h"

#include <cstring>

namespace {

// One dictionary data type: its ABAP type letter and its byte width, which is fixedLength when
// that is nonzero. Otherwise it is leng, or leng / 2 + 1 when packed. For example, DEC with leng
// 15 takes 8 bytes.
struct DataType {
  const char *name;
  char inttype;
  uint32_t fixedLength; // bytes; 0 = from leng
  bool packed;          // bytes = leng / 2 + 1
};

// Types are looked up by exact, case-sensitive name, so "char" counts as an unknown type.
const DataType kDataTypes[] = {
    {"CHAR", 'C', 0, false}, {"CLNT", 'C', 3, false}, {"LANG", 'C', 1, false},
    {"CUKY", 'C', 5, false}, {"UNIT", 'C', 3, false}, {"DATS", 'D', 8, false},
    {"TIMS", 'T', 6, false}, {"NUMC", 'N', 0, false}, {"ACCP", 'N', 6, false},
    {"DEC", 'P', 0, true},   {"CURR", 'P', 0, true},  {"QUAN", 'P', 0, true},
    {"FLTP", 'F', 8, false}, {"INT4", 'I', 4, false}, {"INT2", 's', 2, false},
    {"INT1", 'b', 1, false}, {"RAW", 'X', 0, false},
};

// Returns a pointer into the static table, valid as long as the program runs, or nullptr for an
// unknown name.
const DataType *findType(const char *name) {
  for (const DataType &t : kDataTypes)
    if (std::strcmp(t.name, name) == 0)
      return &t;
  return nullptr;
}

// Short texts are the long text cut to the width of R/3's text fields, in
// characters of the system's code page.
std::string cut(const std::string &text, size_t width) { return text.substr(0, width); }

} // namespace

// Only the first letter counts, and case matters: 'I' is 8, 's' is 9 and 'b' is 10. 'C', an empty
// string and any other letter give 0. Define and Layout both use it, so the stored letter and the
// wire code agree.
uint32_t SimDictionaryTypeCode(std::string_view inttype) {
  switch (inttype.empty() ? ' ' : inttype[0]) {
  case 'D':
    return 1;
  case 'P':
    return 2;
  case 'T':
    return 3;
  case 'X':
    return 4;
  case 'N':
    return 6;
  case 'F':
    return 7;
  case 'I':
    return 8;
  case 's':
    return 9;
  case 'b':
    return 10;
  default:
    return 0;
  }
}

// Only rows with tabclass INTTAB count, so a name defined as transparent gives false, as does an
// unknown name.
bool SimDictionaryIsStructure(SimDb &db, std::string_view name) {
  SimStatement find(db, "SELECT 1 FROM sim_dd_table WHERE tabname = ?1 AND tabclass = 'INTTAB'");
  find.Bind(1, name);
  return find.Row();
}

// Every type is resolved and the whole layout computed before the database is touched. An unknown
// type or an oversized structure therefore leaves an existing definition of name as it was.
bool SimDictionaryDefine(SimDb &db, const char *name, bool transparent,
                         const std::vector<SimFieldDef> &fields, std::string *error) {
  WireLayout layout;
  std::vector<const DataType *> types;
  for (const SimFieldDef &f : fields) {
    const DataType *t = findType(f.datatype);
    if (t == nullptr) {
      *error = std::string("unknown data type ") + f.datatype + " of " + name + "-" + f.name;
      return false;
    }
    types.push_back(t);
    WireField w;
    w.name = f.name;
    w.type = SimDictionaryTypeCode(std::string_view(&t->inttype, 1));
    // CLNT always takes 3 bytes whatever leng says, DEC with leng 7 takes 7 / 2 + 1 = 4, and CHAR
    // with leng 20 takes 20.
    w.length = t->fixedLength != 0 ? t->fixedLength : t->packed ? f.leng / 2 + 1 : f.leng;
    layout.fields.push_back(w);
  }
  // MarshalLayOut fills each field's offset and the total length that the table row stores.
  if (!MarshalLayOut(&layout)) {
    *error = std::string("structure ") + name + " is too long";
    return false;
  }
  // Old field and text rows go first, so a redefinition with fewer fields or texts leaves no stale
  // rows behind.
  SimStatement(db, "DELETE FROM sim_dd_field WHERE tabname = ?1").Bind(1, name).Run();
  SimStatement(db, "DELETE FROM sim_dd_field_text WHERE tabname = ?1").Bind(1, name).Run();
  SimStatement(db, "INSERT OR REPLACE INTO sim_dd_table(tabname, tabclass, length) VALUES(?1, ?2, ?3)")
      .Bind(1, name)
      .Bind(2, transparent ? "TRANSP" : "INTTAB")
      .Bind(3, int64_t{layout.length})
      .Run();
  SimStatement field(db, "INSERT INTO sim_dd_field(tabname, position, fieldname, keyflag, "
                         "datatype, leng, decimals, inttype, intlen, offset) "
                         "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
  SimStatement text(db, "INSERT INTO sim_dd_field_text(tabname, fieldname, langu, fieldtext, "
                        "reptext, scrtext_s, scrtext_m, scrtext_l) "
                        "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
  for (size_t i = 0; i < fields.size(); ++i) {
    const SimFieldDef &f = fields[i];
    const WireField &w = layout.fields[i];
    // The stored leng is the type's fixed width only when the caller gave 0 for a fixed, unpacked
    // type. For example, DATS with leng 0 stores 8; any other leng is kept as given.
    uint32_t leng = types[i]->fixedLength != 0 && !types[i]->packed && f.leng == 0
                        ? types[i]->fixedLength
                        : f.leng;
    // The prepared statement is reused for every field, so it is reset before it is bound again.
    field.Reset();
    field.Bind(1, name)
        .Bind(2, static_cast<int64_t>(i + 1))
        .Bind(3, f.name)
        .Bind(4, f.key ? "X" : "")
        .Bind(5, f.datatype)
        .Bind(6, int64_t{leng})
        .Bind(7, int64_t{f.decimals})
        .Bind(8, std::string_view(&types[i]->inttype, 1))
        .Bind(9, int64_t{w.length})
        .Bind(10, int64_t{w.offset});
    if (!field.Run()) {
      *error = std::string("cannot store field ") + name + "-" + f.name;
      return false;
    }
    // Only English and German texts are stored. A null text writes no row, and Fields then reports
    // empty texts for that language.
    for (const auto &[language, long_text] : {std::pair{"E", f.textE}, std::pair{"D", f.textD}}) {
      if (long_text == nullptr)
        continue;
      // The texts are cut after the conversion to Latin-1, where one byte is one character, so
      // each width counts characters.
      std::string stored = SimLatin1(long_text);
      text.Reset();
      // The widths are 60 for fieldtext, 55 for reptext, and 10, 20 and 40 for the short, medium
      // and long screen texts.
      text.Bind(1, name)
          .Bind(2, f.name)
          .Bind(3, language)
          .Bind(4, cut(stored, 60))
          .Bind(5, cut(stored, 55))
          .Bind(6, cut(stored, 10))
          .Bind(7, cut(stored, 20))
          .Bind(8, cut(stored, 40));
      text.Run();
    }
  }
  return true;
}

bool SimDictionaryLayout(SimDb &db, std::string_view name, WireLayout *layout) {
  std::vector<SimFieldInfo> fields;
  uint32_t length = 0;
  // An empty language is passed because only the layout values are needed, not the texts.
  if (!SimDictionaryFields(db, name, "", &fields, &length))
    return false;
  *layout = WireLayout();
  layout->type = kWireStructured;
  layout->length = length;
  for (const SimFieldInfo &f : fields) {
    WireField w;
    w.name = f.name;
    w.type = SimDictionaryTypeCode(f.inttype);
    w.offset = f.offset;
    w.length = f.intlength;
    w.decimals = f.decimals;
    layout->fields.push_back(std::move(w));
  }
  std::string why;
  // The reason for an invalid layout is dropped; the caller sees only false.
  return WireLayoutValid(*layout, &why);
}

bool SimDictionaryFields(SimDb &db, std::string_view name, std::string_view language,
                         std::vector<SimFieldInfo> *fields, uint32_t *length) {
  SimStatement table(db, "SELECT length FROM sim_dd_table WHERE tabname = ?1");
  table.Bind(1, name);
  // An unknown name returns before *fields is cleared, so the caller's vector is left untouched.
  if (!table.Row())
    return false;
  *length = static_cast<uint32_t>(table.Int(0));
  // The LEFT JOIN keeps fields that have no text in the requested language, and ORDER BY position
  // returns them in definition order.
  SimStatement rows(db, "SELECT f.fieldname, f.position, f.offset, f.intlen, f.decimals, f.leng, "
                        "f.inttype, f.datatype, f.keyflag, t.fieldtext, t.reptext, t.scrtext_s, "
                        "t.scrtext_m, t.scrtext_l FROM sim_dd_field f LEFT JOIN sim_dd_field_text t "
                        "ON t.tabname = f.tabname AND t.fieldname = f.fieldname AND t.langu = ?2 "
                        "WHERE f.tabname = ?1 ORDER BY f.position");
  rows.Bind(1, name).Bind(2, language);
  fields->clear();
  while (rows.Row()) {
    SimFieldInfo f;
    f.name = rows.Text(0);
    f.position = static_cast<uint32_t>(rows.Int(1));
    f.offset = static_cast<uint32_t>(rows.Int(2));
    f.intlength = static_cast<uint32_t>(rows.Int(3));
    f.decimals = static_cast<uint32_t>(rows.Int(4));
    f.leng = static_cast<uint32_t>(rows.Int(5));
    f.inttype = rows.Text(6);
    f.datatype = rows.Text(7);
    // A key field is stored by Define as "X"; any other value reads as not a key.
    f.key = rows.Text(8) == "X";
    f.fieldtext = rows.Text(9);
    f.reptext = rows.Text(10);
    f.scrtextS = rows.Text(11);
    f.scrtextM = rows.Text(12);
    f.scrtextL = rows.Text(13);
    fields->push_back(std::move(f));
  }
  return true;
}
