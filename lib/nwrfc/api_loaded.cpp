// NwrfcApiTable: the functions of a library loaded at run time, by name.
#include "nwrfc/api_table.h"

#include "nwrfc/shared_library.h"

namespace {

// One table for the process; until a load succeeds, every address in it stays null and simulated
// stays false.
NwrfcApiTable &loaded() {
  static NwrfcApiTable table;
  return table;
}

// A function's address from the library; false with *message naming it.
template <typename Function>
bool lookUp(void *library, const char *name, const std::string &path, Function *function,
            std::string *message) {
  void *address = SharedLibrarySymbol(library, name);
  if (address == nullptr) {
    *message = "The NW RFC library " + path + " has no function " + name +
               ": it is not SAP's NW RFC library (" + kSharedLibrarySdkName +
               "), or a release too old for vortel";
    return false;
  }
  *function = reinterpret_cast<Function>(address);
  return true;
}

} // namespace

const NwrfcApiTable &NwrfcApi() { return loaded(); }

bool NwrfcApiLoad(const std::string &path, std::string *message) {
  std::string file = SharedLibraryFileIn(path);
  std::string why;
  void *library = SharedLibraryOpen(file, &why);
  if (library == nullptr) {
    *message = "The NW RFC library " + file + " cannot be loaded: " + why;
    return false;
  }
  // Filled as a local first, so a lookup that fails part-way leaves the shared table empty rather
  // than half set.
  NwrfcApiTable t;
// Expands once per function in nwrfc_functions.h; the first name the library lacks ends the load,
// with *message naming that function.
#define VORTEL_NWRFC_FUNCTION(name)                                                               \
  if (!lookUp(library, #name, file, &t.name, message))                                            \
    return false;
#include "nwrfc_sdk/nwrfc_functions.h"
  t.simulated = SharedLibrarySymbol(library, "VortelNwrfcStandin") != nullptr;
  // Published only after every function was found, in one assignment.
  loaded() = t;
  return true;
}
