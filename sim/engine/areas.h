// SimAreas: the parts of the simulated system, each with its dictionary
// entries, function modules and data. Adding an area (or a function module
// to one) is one entry here and one registration function there.
//
// Owns: the area table (static).
#ifndef VORTEL_SIM_ENGINE_AREAS_H
#define VORTEL_SIM_ENGINE_AREAS_H

#include "sim/engine/db.h"

#include <string>
#include <vector>

struct SimFunctionDef;

struct SimArea {
  const char *name;
  // Defines the area's tables and structures; release3 selects R/3
  // release 3 layouts where they differ.
  bool (*seedDictionary)(SimDb &db, bool release3, std::string *error);
  // Adds the area's function modules to the registration list.
  void (*addFunctions)(std::vector<SimFunctionDef> *defs);
  // Fills the area's tables with demo data (null: none).
  bool (*seedData)(SimDb &db, std::string *error);
};

const std::vector<SimArea> &SimAreas();

// The areas' entry points (area_*.cpp).
bool SimMetadataSeedDictionary(SimDb &db, bool release3, std::string *error);
void SimMetadataAddFunctions(std::vector<SimFunctionDef> *defs);
bool SimDemoSeedDictionary(SimDb &db, bool release3, std::string *error);
void SimDemoAddFunctions(std::vector<SimFunctionDef> *defs);
bool SimReadTableSeedDictionary(SimDb &db, bool release3, std::string *error);
void SimReadTableAddFunctions(std::vector<SimFunctionDef> *defs);
// The flight area's dictionary seeding also creates its application tables
// (and seeds their demo rows) when they are missing, so that files of older
// builds gain them too.
bool SimFlightSeedDictionary(SimDb &db, bool release3, std::string *error);
void SimFlightAddFunctions(std::vector<SimFunctionDef> *defs);

#endif
