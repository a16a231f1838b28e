// SimDictionary: the data dictionary of the simulated system: tables and
// structures with their fields (data type, lengths, decimals, offsets) and
// texts per language (E and D).
//
// Fields are laid out by natural alignment (MarshalLayOut), the same rule
// by which the RFC library installs structures, so both sides agree.
//
// Owns: nothing; the rows live in the system's database.
#ifndef VORTEL_SIM_ENGINE_DICTIONARY_H
#define VORTEL_SIM_ENGINE_DICTIONARY_H

#include "sim/engine/db.h"
#include "wire/wire.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One field to define. datatype is R/3's dictionary type (CHAR, CLNT, LANG,
// CUKY, UNIT, DATS, TIMS, NUMC, DEC, CURR, QUAN, FLTP, INT4, INT2, INT1,
// RAW); leng its length in characters or digits (bytes for RAW).
struct SimFieldDef {
  const char *name;
  const char *datatype;
  uint32_t leng;
  uint32_t decimals;
  const char *textE; // long text in English
  const char *textD; // long text in German
  bool key = false;  // part of a table's primary key
};

// What the dictionary reports about one field.
struct SimFieldInfo {
  std::string name;
  uint32_t position = 0; // from 1
  uint32_t offset = 0;
  uint32_t intlength = 0;
  uint32_t decimals = 0;
  uint32_t leng = 0;
  std::string inttype;  // ABAP type letter: C D T N P F I s b X
  std::string datatype; // CHAR, DATS, ...
  bool key = false;
  // Texts in the asked language (empty when it has none).
  std::string fieldtext, reptext, scrtextS, scrtextM, scrtextL;
};

// Defines (or replaces) a table (transparent = true) or structure. false
// with *error set for an unknown data type.
bool SimDictionaryDefine(SimDb &db, const char *name, bool transparent,
                         const std::vector<SimFieldDef> &fields, std::string *error);

// The layout of a structure or table row as RFC values: false when the
// dictionary does not know the name (exact, upper case).
bool SimDictionaryLayout(SimDb &db, std::string_view name, WireLayout *layout);

// Whether the dictionary knows name (exact, upper case) as a structure,
// which has a layout but no rows in the database.
bool SimDictionaryIsStructure(SimDb &db, std::string_view name);

// The fields of name with texts in language; false when unknown.
bool SimDictionaryFields(SimDb &db, std::string_view name, std::string_view language,
                         std::vector<SimFieldInfo> *fields, uint32_t *length);

// The RFC type code of an ABAP type letter as the dictionary stores it.
uint32_t SimDictionaryTypeCode(std::string_view inttype);

#endif
