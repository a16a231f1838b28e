// SimAreas: the table of areas.
#include "sim/engine/areas.h"

// Built once on the first call and returned by reference. Callers seed and register the areas in
// this order.
const std::vector<SimArea> &SimAreas() {
  static const std::vector<SimArea> areas = {
      {SimMetadataSeedDictionary, SimMetadataAddFunctions},
      {SimDemoSeedDictionary, SimDemoAddFunctions},
      {SimReadTableSeedDictionary, SimReadTableAddFunctions},
      {SimBapiSeedDictionary, SimBapiAddFunctions},
      {SimFlightSeedDictionary, SimFlightAddFunctions},
  };
  return areas;
}
