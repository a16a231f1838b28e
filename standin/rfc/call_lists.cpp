// CallLists: names, layouts and the exception name of a call's lists.
#include "rfc/call_lists.h"

#include "rfc/type_registry.h"
#include "wire/marshal.h"

// With nameLength 0 the name is read up to its terminator, otherwise exactly nameLength bytes, any
// NULs included.
std::string CallListName(const char *name, uint32_t nameLength) {
  return nameLength > 0 ? std::string(name, nameLength) : std::string(name);
}

bool CallListLayout(uint32_t type, uint32_t length, const std::string &name, WireLayout *layout) {
  // The table code cannot describe a single value.
  if (type == kRfcTypeTable) {
    RfcErrorStore(kRfcGroupProgram, kRfcKeyProgram, name + ": type code 5 is no value type");
    return false;
  }
  // Codes up to kRfcTypeLastScalar are scalar types; any larger code is a handle looked up among
  // the installed types.
  if (type <= kRfcTypeLastScalar) {
    *layout = WireLayout();
    layout->type = type;
    layout->length = length;
    return true;
  }
  WireLayout installed;
  if (!TypeRegistryFind(type, &installed)) {
    RfcErrorStore(kRfcGroupProgram, kRfcKeyProgram, name + ": unknown type handle");
    return false;
  }
  *layout = MarshalClip(installed, length);
  return true;
}

char *CallListException(const std::string &key) {
  // Each thread has its own buffer, which the next call on that thread overwrites; the key is cut
  // to kRfcKeySize - 1 characters and terminated.
  thread_local char text[kRfcKeySize];
  std::snprintf(text, kRfcKeySize, "%.*s", static_cast<int>(kRfcKeySize - 1), key.c_str());
  return text;
}

