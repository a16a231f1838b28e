// NwrfcApiTable: the functions of the library linked at build time.
#include "nwrfc/api_table.h"

const NwrfcApiTable &NwrfcApi() {
  static const NwrfcApiTable table = [] {
    NwrfcApiTable t;
#define VORTEL_NWRFC_FUNCTION(name) t.name = &::name;
#include "nwrfc_sdk/nwrfc_functions.h"
#ifdef VORTEL_NWRFC_LINKED_STANDIN
    t.simulated = true;
#endif
    return t;
  }();
  return table;
}

bool NwrfcApiLoad(const std::string &, std::string *message) {
  *message = "This build links its NW RFC library; it loads none at run time";
  return false;
}
