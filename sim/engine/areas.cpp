// SimAreas: the table of areas.
#include "sim/engine/areas.h"

const std::vector<SimArea> &SimAreas() {
  static const std::vector<SimArea> areas = {
      {"metadata", SimMetadataSeedDictionary, SimMetadataAddFunctions, nullptr},
      {"demo", SimDemoSeedDictionary, SimDemoAddFunctions, nullptr},
      {"read_table", SimReadTableSeedDictionary, SimReadTableAddFunctions, nullptr},
      {"flight", SimFlightSeedDictionary, SimFlightAddFunctions, nullptr},
  };
  return areas;
}
