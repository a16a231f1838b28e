// SimRepository: the function repository of the simulated system.
//
// Function modules are C++ handlers registered with their interface
// (SimFunctionDef, one registration list per area, engine/areas.h). Seeding
// turns each interface into the rows that RFC_GET_FUNCTION_INTERFACE
// reports (class, parameter, dictionary table and field, type letter,
// position, offset, length, decimals, default, text) and stores them; a
// call reads them back to build its values.
//
// Owns: the registration table (static). Rows live in the database.
#ifndef VORTEL_SIM_ENGINE_REPOSITORY_H
#define VORTEL_SIM_ENGINE_REPOSITORY_H

#include "sim/engine/call.h"
#include "sim/engine/db.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using SimHandler = void (*)(SimCall &call);

// One parameter of an interface. paramClass: 'I' import, 'E' export,
// 'T' table, 'X' exception. reference: "TABLE-FIELD" for a scalar typed
// like a dictionary field, "STRUCTURE" for a structured parameter or a
// table's rows, null for an exception. defaultValue: an ABAP default
// ('X', SPACE, SY-LANGU, a number) or null.
struct SimParameterDef {
  char paramClass;
  const char *name;
  const char *reference;
  const char *defaultValue;
  const char *textE;
  const char *textD;
};

struct SimFunctionDef {
  const char *name;
  SimHandler handler;
  std::vector<SimParameterDef> parameters;
};

// One row as RFC_GET_FUNCTION_INTERFACE reports it.
struct SimInterfaceRow {
  std::string paramclass;
  std::string parameter;
  std::string tabname;
  std::string fieldname;
  std::string exid;
  uint32_t position = 0;
  uint32_t offset = 0;
  uint32_t intlength = 0;
  uint32_t decimals = 0;
  std::string defaultValue;
  std::string text;
};

// Every registered function module, of every area.
const std::vector<SimFunctionDef> &SimRepositoryDefs();
// The registration of name; null when no handler has that name.
const SimFunctionDef *SimRepositoryFind(std::string_view name);

// Stores the interface rows of def, computed from the dictionary; false
// with *error set when a reference is not in the dictionary.
bool SimRepositoryStore(SimDb &db, const SimFunctionDef &def, std::string *error);

// The stored rows of name with texts in language; false when the
// repository does not hold name.
bool SimRepositoryInterface(SimDb &db, std::string_view name, std::string_view language,
                            std::vector<SimInterfaceRow> *rows);

#endif
