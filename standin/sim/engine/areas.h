// SimAreas: the parts of the simulated system, each with its dictionary
// entries and function modules (and the application tables and demo rows
// that its dictionary seeding creates). Each area lives in a folder of its
// own under sim/; adding one is a line in the table of areas.cpp and its
// two entry points below. A function module is added to the registration
// function of its area.
//
// Owns: the area table (static).
#ifndef VORTEL_SIM_ENGINE_AREAS_H
#define VORTEL_SIM_ENGINE_AREAS_H

#include "sim/engine/db.h"

#include <string>
#include <vector>

struct SimFunctionDef;

struct SimArea {
  // Defines the area's tables and structures; release3 selects R/3
  // release 3 layouts where they differ.
  bool (*seedDictionary)(SimDb &db, bool release3, std::string *error);
  // Adds the area's function modules to the registration list.
  void (*addFunctions)(std::vector<SimFunctionDef> *defs);
};

// Every area, in the order in which they are seeded and registered.
const std::vector<SimArea> &SimAreas();

// The areas' entry points, defined in their folders.
// metadata/area.cpp
bool SimMetadataSeedDictionary(SimDb &db, bool release3, std::string *error);
void SimMetadataAddFunctions(std::vector<SimFunctionDef> *defs);
// demo/area.cpp
bool SimDemoSeedDictionary(SimDb &db, bool release3, std::string *error);
void SimDemoAddFunctions(std::vector<SimFunctionDef> *defs);
// read_table/area.cpp
bool SimReadTableSeedDictionary(SimDb &db, bool release3, std::string *error);
void SimReadTableAddFunctions(std::vector<SimFunctionDef> *defs);
// flight/dictionary.cpp and flight/bapi.cpp. The flight area's dictionary
// seeding also creates its application tables (and seeds their demo rows)
// when they are missing, so that files of older builds gain them too.
bool SimBapiSeedDictionary(SimDb &db, bool release3, std::string *error);
void SimBapiAddFunctions(std::vector<SimFunctionDef> *defs);
bool SimFlightSeedDictionary(SimDb &db, bool release3, std::string *error);
void SimFlightAddFunctions(std::vector<SimFunctionDef> *defs);

#endif
