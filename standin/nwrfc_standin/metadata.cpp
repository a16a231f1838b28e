// StandinMetadata: descriptions read from the system's interface and
// dictionary.
#include "nwrfc_standin/metadata.h"

#include "nwrfc_standin/error.h"
#include "wire/marshal.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

struct FieldSpec {
  const char *name;
  uint32_t type;
  uint32_t length;
};

// The rows the stand-in asks for, by the names of RFC_FUNINT and
// RFC_FIELDS; the system sends its own layout, read by name.
const FieldSpec kInterfaceRow[] = {
    {"PARAMCLASS", RFCTYPE_CHAR, 1}, {"PARAMETER", RFCTYPE_CHAR, 30},
    {"TABNAME", RFCTYPE_CHAR, 30},   {"FIELDNAME", RFCTYPE_CHAR, 30},
    {"EXID", RFCTYPE_CHAR, 1},       {"POSITION", RFCTYPE_INT, 4},
    {"OFFSET", RFCTYPE_INT, 4},      {"INTLENGTH", RFCTYPE_INT, 4},
    {"DECIMALS", RFCTYPE_INT, 4},    {"DEFAULT", RFCTYPE_CHAR, 21},
    {"PARAMTEXT", RFCTYPE_CHAR, 79}, {"OPTIONAL", RFCTYPE_CHAR, 1},
};
// The FIELDS table sent to RFC_GET_STRUCTURE_DEFINITION; only its names matter when its reply is
// read, because RowReader looks fields up by name.
const FieldSpec kStructureRow[] = {
    {"TABNAME", RFCTYPE_CHAR, 30}, {"FIELDNAME", RFCTYPE_CHAR, 30}, {"POSITION", RFCTYPE_INT, 4},
    {"OFFSET", RFCTYPE_INT, 4},    {"INTLENGTH", RFCTYPE_INT, 4},   {"DECIMALS", RFCTYPE_INT, 4},
    {"EXID", RFCTYPE_CHAR, 1},
};

// Keeps the fields in the order of specs and leaves offsets and total length to MarshalLayOut; the
// result is only the layout of an empty request table.
template <size_t n> WireLayout layoutOf(const FieldSpec (&specs)[n]) {
  WireLayout layout;
  for (const FieldSpec &s : specs) {
    WireField f;
    f.name = s.name;
    f.type = s.type;
    f.length = s.length;
    layout.fields.push_back(f);
  }
  MarshalLayOut(&layout);
  return layout;
}

// Exactly length bytes: the text is cut to length, then padded with blanks, so a 6-character name
// sent as a 30-byte FUNCNAME becomes those 6 characters and 24 blanks.
WireValue charValue(const char *name, const std::string &text, uint32_t length) {
  WireValue v;
  v.name = name;
  v.layout.type = RFCTYPE_CHAR;
  v.layout.length = length;
  v.bytes = text.substr(0, length);
  v.bytes.resize(length, ' ');
  return v;
}

// A table with no rows, sent only so that the system knows which table to fill.
WireTable emptyTable(const char *name, WireLayout layout) {
  WireTable t;
  t.name = name;
  t.layout = std::move(layout);
  return t;
}

// Reads the rows of a reply table by field name, in the layout it came in.
class RowReader {
public:
  // Row row starts at row times the row length inside rows, multiplied as size_t; row must be
  // below the table's rowCount, and the table must outlive the reader, which keeps references into
  // it.
  RowReader(const WireTable &table, uint32_t row)
      : layout_(table.layout), row_(table.rows.data() + size_t{row} * table.layout.length) {}

  std::string Text(const char *name) const {
    const WireField *f = find(name);
    if (f == nullptr)
      return "";
    // Trailing blanks are dropped and leading ones kept, so "ABC   " reads as "ABC", and a field
    // that is all blanks or absent reads as "".
    std::string text(row_ + f->offset, f->length);
    size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? "" : text.substr(0, end + 1);
  }

  // A missing field reads as 0.
  uint32_t Number(const char *name) const {
    const WireField *f = find(name);
    if (f == nullptr)
      return 0;
    // A 4-byte INT is copied out in native byte order, and a negative value becomes 0.
    if (f->type == RFCTYPE_INT && f->length == 4) {
      int32_t value;
      std::memcpy(&value, row_ + f->offset, 4);
      return value < 0 ? 0 : static_cast<uint32_t>(value);
    }
    // Any other field is read from its text, taking its digits and skipping the rest, so "0012"
    // gives 12 and "1-2" gives 12.
    uint32_t value = 0;
    for (char c : Text(name))
      if (c >= '0' && c <= '9')
        value = value * 10 + static_cast<uint32_t>(c - '0');
    return value;
  }

private:
  // The first field whose name MarshalSameName accepts, or null.
  const WireField *find(const char *name) const {
    for (const WireField &f : layout_.fields)
      if (MarshalSameName(f.name, name))
        return &f;
    return nullptr;
  }

  const WireLayout &layout_;
  const char *row_;
};

// The first reply table of that name, or null; callers then read no rows.
const WireTable *replyTable(const WireReply &reply, const char *name) {
  for (const WireTable &t : reply.tables)
    if (MarshalSameName(t.name, name))
      return &t;
  return nullptr;
}

// The API's type of an ABAP type letter, RFCTYPE_NULL for none it knows.
RFCTYPE typeOfLetter(const std::string &exid) {
  // Built once on first use; a letter not listed here gives RFCTYPE_NULL.
  static const std::map<char, RFCTYPE> letters = {
      {'C', RFCTYPE_CHAR}, {'D', RFCTYPE_DATE},  {'P', RFCTYPE_BCD},   {'T', RFCTYPE_TIME},
      {'X', RFCTYPE_BYTE}, {'N', RFCTYPE_NUM},   {'F', RFCTYPE_FLOAT}, {'I', RFCTYPE_INT},
      {'s', RFCTYPE_INT2}, {'b', RFCTYPE_INT1}, {'u', RFCTYPE_STRUCTURE}};
  // An empty EXID looks up a blank, which the map lacks, so it yields RFCTYPE_NULL.
  auto it = letters.find(exid.empty() ? ' ' : exid[0]);
  return it == letters.end() ? RFCTYPE_NULL : it->second;
}

// Only the first character counts; any letter not listed, and an empty class, is an import.
RFC_DIRECTION directionOf(const std::string &paramclass) {
  switch (paramclass.empty() ? ' ' : paramclass[0]) {
  case 'E':
    return RFC_EXPORT;
  case 'C':
    return RFC_CHANGING;
  case 'T':
    return RFC_TABLES;
  default:
    return RFC_IMPORT;
  }
}

// Adds parameters to desc_ one reply row at a time and fetches their row types when they are
// needed. Each type is kept in desc_.types behind a unique_ptr, so the rowType pointers already
// handed out stay valid as the vector grows.
class DescriptionReader {
public:
  DescriptionReader(StandinMetadataSource &source, StandinFunctionDesc &desc, RFC_ERROR_INFO *info)
      : source_(source), desc_(desc), info_(info) {}

  // The structure name from the dictionary, read once per description.
  const StandinType *Structure(const std::string &name) {
    // A structure already read for this description is reused, so several parameters of one
    // structure cost one dictionary call.
    for (const auto &t : desc_.types)
      if (t->name == name)
        return t.get();
    WireCall call;
    call.function = "RFC_GET_STRUCTURE_DEFINITION";
    call.parameters.push_back(charValue("TABNAME", name, 30));
    call.tables.push_back(emptyTable("FIELDS", layoutOf(kStructureRow)));
    WireReply reply;
    // On failure the source has already filled info_; the null makes Parameter, and so the whole
    // description, fail.
    if (!source_.Call(call, &reply, info_))
      return nullptr;
    auto type = std::make_unique<StandinType>();
    type->name = name;
    const WireTable *fields = replyTable(reply, "FIELDS");
    // A reply without FIELDS gives a type with no fields and length 0.
    for (uint32_t i = 0; fields != nullptr && i < fields->rowCount; ++i) {
      RowReader row(*fields, i);
      WireField f;
      f.name = row.Text("FIELDNAME");
      f.type = typeOfLetter(row.Text("EXID"));
      f.offset = row.Number("OFFSET");
      f.length = row.Number("INTLENGTH");
      f.decimals = row.Number("DECIMALS");
      type->layout.fields.push_back(f);
      // The length is the end of the furthest field: a field at offset 10 with length 4 makes it
      // at least 14.
      type->layout.length = std::max(type->layout.length, f.offset + f.length);
    }
    type->layout.type = kWireStructured;
    // A 4-byte TABLENGTH that is positive and not below the computed length replaces that length,
    // so padding at the row's end is kept; any other TABLENGTH is ignored.
    for (const WireValue &v : reply.values)
      if (MarshalSameName(v.name, "TABLENGTH") && v.bytes.size() == 4) {
        int32_t length;
        std::memcpy(&length, v.bytes.data(), 4);
        if (length > 0 && static_cast<uint32_t>(length) >= type->layout.length)
          type->layout.length = static_cast<uint32_t>(length);
      }
    desc_.types.push_back(std::move(type));
    return desc_.types.back().get();
  }

  // A table whose rows are one field of a structure.
  const StandinType *OneField(const std::string &field, RFCTYPE type, uint32_t length,
                              uint32_t decimals) {
    // Made anew for each parameter, not looked up by name, and named after its single field;
    // MarshalLayOut places that field.
    auto row = std::make_unique<StandinType>();
    row->name = field;
    WireField f;
    f.name = field;
    f.type = type;
    f.length = length;
    f.decimals = decimals;
    row->layout.fields.push_back(f);
    MarshalLayOut(&row->layout);
    desc_.types.push_back(std::move(row));
    return desc_.types.back().get();
  }

  // False only when a row type cannot be read; an exception row is skipped with true.
  bool Parameter(const RowReader &row) {
    std::string paramclass = row.Text("PARAMCLASS");
    if (paramclass == "X")
      return true; // an exception, not a parameter
    StandinParameter p;
    p.name = row.Text("PARAMETER");
    p.direction = directionOf(paramclass);
    p.length = row.Number("INTLENGTH");
    p.decimals = row.Number("DECIMALS");
    p.defaultValue = row.Text("DEFAULT");
    p.optional = row.Text("OPTIONAL") == "X";
    std::string tabname = row.Text("TABNAME");
    std::string fieldname = row.Text("FIELDNAME");
    RFCTYPE type = typeOfLetter(row.Text("EXID"));
    // A TABLES parameter or one of structure type gets a row type: the one field FIELDNAME, typed
    // by EXID, when FIELDNAME is given, or else the dictionary structure TABNAME.
    if (p.direction == RFC_TABLES || type == RFCTYPE_STRUCTURE) {
      p.type = p.direction == RFC_TABLES ? RFCTYPE_TABLE : RFCTYPE_STRUCTURE;
      p.rowType = fieldname.empty() ? Structure(tabname)
                                    : OneField(fieldname, type, p.length, p.decimals);
      if (p.rowType == nullptr)
        return false;
      // The interface's INTLENGTH gives way to the row type's length.
      p.length = p.rowType->layout.length;
    } else {
      // A scalar with an unknown type letter is treated as CHAR.
      p.type = type == RFCTYPE_NULL ? RFCTYPE_CHAR : type;
    }
    desc_.parameters.push_back(std::move(p));
    return true;
  }

private:
  StandinMetadataSource &source_;
  StandinFunctionDesc &desc_;
  RFC_ERROR_INFO *info_;
};

} // namespace

std::unique_ptr<StandinFunctionDesc> StandinMetadataRead(StandinMetadataSource &source,
                                                         const std::string &function,
                                                         RFC_ERROR_INFO *info) {
  WireCall call;
  call.function = "RFC_GET_FUNCTION_INTERFACE";
  call.parameters.push_back(charValue("FUNCNAME", function, 30));
  call.tables.push_back(emptyTable("PARAMS", layoutOf(kInterfaceRow)));
  WireReply reply;
  // Only an ABAP exception is rewritten as FU_NOT_FOUND; any other failure keeps the info the
  // source filled.
  if (!source.Call(call, &reply, info)) {
    // SAP's library hands on the exception of the system's interface
    // look-up as it is (PyRFC's test of an unknown function module: code 5,
    // key FU_NOT_FOUND).
    if (info != nullptr && info->code == RFC_ABAP_EXCEPTION)
      StandinFail(info, RFC_ABAP_EXCEPTION, ABAP_APPLICATION_FAILURE, "FU_NOT_FOUND",
                  "Function module " + function + " not found");
    return nullptr;
  }
  auto desc = std::make_unique<StandinFunctionDesc>();
  desc->name = function;
  DescriptionReader reader(source, *desc, info);
  // Parameters keep the reply's row order. A reply without PARAMS gives a description with no
  // parameters, and the first row that fails drops the whole description.
  const WireTable *params = replyTable(reply, "PARAMS");
  for (uint32_t i = 0; params != nullptr && i < params->rowCount; ++i)
    if (!reader.Parameter(RowReader(*params, i)))
      return nullptr;
  return desc;
}

const StandinParameter *StandinMetadataParameter(const StandinFunctionDesc &desc,
                                                 const std::string &name) {
  // The first parameter of that name wins.
  for (const StandinParameter &p : desc.parameters)
    if (p.name == name) // SAP's library matches names in exact case
      return &p;
  return nullptr;
}

namespace {

// Each byte becomes the UTF-16 unit of the same value, which is its ISO-8859-1 character; the name
// is cut to size - 1 units and terminated.
template <size_t size> void copyName(SAP_UC (&field)[size], const std::string &text) {
  size_t n = std::min(text.size(), size - 1);
  for (size_t i = 0; i < n; ++i)
    field[i] = static_cast<SAP_UC>(static_cast<unsigned char>(text[i]));
  field[n] = u'\0';
}

// The Unicode system's length of a field: two bytes per character.
unsigned unicodeLength(uint32_t type, uint32_t length) {
  // CHAR of length 10 gives 20, while INT of length 4, a structure or a table keeps its length.
  bool characters =
      type == RFCTYPE_CHAR || type == RFCTYPE_NUM || type == RFCTYPE_DATE || type == RFCTYPE_TIME;
  return characters ? length * 2 : length;
}

void fillField(const WireField &f, RFC_FIELD_DESC *desc) {
  // Zeroed first, so every member not set below reads 0.
  std::memset(desc, 0, sizeof *desc);
  copyName(desc->name, f.name);
  desc->type = static_cast<RFCTYPE>(f.type);
  desc->nucLength = f.length;
  desc->nucOffset = f.offset;
  desc->ucLength = unicodeLength(f.type, f.length);
  desc->ucOffset = f.offset; // not used by the adapter
  desc->decimals = f.decimals;
}

RFC_RC notFound(RFC_ERROR_INFO *info, const std::string &what) {
  return StandinFail(info, RFC_NOT_FOUND, EXTERNAL_RUNTIME_FAILURE, "RFC_NOT_FOUND", what);
}

} // namespace

extern "C" {

RFC_RC RfcGetParameterDescByName(RFC_FUNCTION_DESC_HANDLE funcDesc, const SAP_UC *name,
                                 RFC_PARAMETER_DESC *paramDesc, RFC_ERROR_INFO *errorInfo) {
  // A null handle or output is reported as not found.
  if (funcDesc == nullptr || paramDesc == nullptr)
    return notFound(errorInfo, "No function description");
  const auto &desc = *static_cast<const StandinFunctionDesc *>(funcDesc);
  // A unit above U+00FF becomes '?', so such a name matches no parameter.
  std::string wanted = StandinName(name);
  const StandinParameter *p = StandinMetadataParameter(desc, wanted);
  if (p == nullptr)
    return notFound(errorInfo, "Function module " + desc.name + " has no parameter " + wanted);
  std::memset(paramDesc, 0, sizeof *paramDesc);
  copyName(paramDesc->name, p->name);
  paramDesc->type = p->type;
  paramDesc->direction = p->direction;
  paramDesc->nucLength = p->length;
  paramDesc->ucLength = unicodeLength(p->type, p->length);
  paramDesc->decimals = p->decimals;
  // Null for a scalar; the API's handle type is not const.
  paramDesc->typeDescHandle = const_cast<StandinType *>(p->rowType);
  // A default longer than the field is cut to fit.
  copyName(paramDesc->defaultValue, p->defaultValue);
  paramDesc->optional = p->optional ? 1 : 0;
  return StandinOk(errorInfo);
}

RFC_RC RfcGetFieldCount(RFC_TYPE_DESC_HANDLE typeHandle, unsigned *count,
                        RFC_ERROR_INFO *errorInfo) {
  if (typeHandle == nullptr)
    return notFound(errorInfo, "No type description");
  *count = static_cast<unsigned>(static_cast<const StandinType *>(typeHandle)->layout.fields.size());
  return StandinOk(errorInfo);
}

RFC_RC RfcGetFieldDescByIndex(RFC_TYPE_DESC_HANDLE typeHandle, unsigned index,
                              RFC_FIELD_DESC *fieldDescr, RFC_ERROR_INFO *errorInfo) {
  if (typeHandle == nullptr)
    return notFound(errorInfo, "No type description");
  const auto &type = *static_cast<const StandinType *>(typeHandle);
  // Indexes count from 0; one at or past the field count is not found.
  if (index >= type.layout.fields.size())
    return notFound(errorInfo, "Type " + type.name + " has no field " + std::to_string(index));
  fillField(type.layout.fields[index], fieldDescr);
  return StandinOk(errorInfo);
}

RFC_RC RfcGetFieldDescByName(RFC_TYPE_DESC_HANDLE typeHandle, const SAP_UC *name,
                             RFC_FIELD_DESC *fieldDescr, RFC_ERROR_INFO *errorInfo) {
  if (typeHandle == nullptr)
    return notFound(errorInfo, "No type description");
  const auto &type = *static_cast<const StandinType *>(typeHandle);
  std::string wanted = StandinName(name);
  // Names compare by exact bytes here, not by MarshalSameName; the first field that matches wins.
  for (const WireField &f : type.layout.fields)
    if (f.name == wanted) {
      fillField(f, fieldDescr);
      return StandinOk(errorInfo);
    }
  return notFound(errorInfo, "Type " + type.name + " has no field " + wanted);
}

} // extern "C"
