// TypeRegistry: RfcInstallStructure and the installed layouts.
#include "rfc/type_registry.h"

#include "rfc/rfc_error.h"
#include "wire/marshal.h"

#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace {

// An installed structure: its name and laid-out fields; its place in the registry fixes its
// handle.
struct Installed {
  std::string name;
  WireLayout layout;
};

// Installed from every thread that logs on; one lock for finding and adding.
std::mutex &registryLock() {
  static std::mutex lock;
  return lock;
}

std::vector<Installed> &installedTypes() {
  static std::vector<Installed> registry;
  return registry;
}

// Equal only when total length, field count, and each field's name, type, offset, length and
// decimals match in order.
bool sameFields(const WireLayout &a, const WireLayout &b) {
  if (a.length != b.length || a.fields.size() != b.fields.size())
    return false;
  for (size_t i = 0; i < a.fields.size(); ++i) {
    const WireField &f = a.fields[i];
    const WireField &g = b.fields[i];
    if (f.name != g.name || f.type != g.type || f.offset != g.offset || f.length != g.length ||
        f.decimals != g.decimals)
      return false;
  }
  return true;
}

// Records a program error for RfcLastErrorEx and gives the failing return code 1.
int refuse(const std::string &why) {
  RfcErrorStore(kRfcGroupProgram, kRfcKeyProgram, why);
  return 1;
}

} // namespace

bool TypeRegistryFind(uint32_t handle, WireLayout *layout) {
  std::lock_guard<std::mutex> guard(registryLock());
  // A handle above kRfcTypeLastScalar maps to index handle - kRfcTypeLastScalar - 1; e.g. with two
  // installed, kRfcTypeLastScalar + 2 is index 1 and + 3 is refused.
  if (handle <= kRfcTypeLastScalar || handle - kRfcTypeLastScalar > installedTypes().size())
    return false;
  *layout = installedTypes()[handle - kRfcTypeLastScalar - 1].layout;
  return true;
}

extern "C" int RfcInstallStructure(const char *name, RfcFieldEntry *fields, uint32_t count,
                                   RfcTypeHandle *typeHandle) {
  // fields may be null only when count is 0, which installs a structure with no fields.
  if (name == nullptr || typeHandle == nullptr || (fields == nullptr && count > 0))
    return refuse("RfcInstallStructure: missing name, field array or handle destination");
  try {
    WireLayout layout;
    layout.fields.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
      const RfcFieldEntry &e = fields[i];
      if (e.name == nullptr)
        return refuse(std::string("RfcInstallStructure: field without name in ") + name);
      // Only scalar codes up to kRfcTypeLastScalar, other than kRfcTypeTable, count as flat;
      // installed structure handles, all above it, are refused too.
      if (e.type > kRfcTypeLastScalar || e.type == kRfcTypeTable)
        return refuse(std::string("RfcInstallStructure: field ") + e.name + " of " + name +
                      " has no flat type");
      WireField f;
      f.name = e.name;
      f.type = e.type;
      f.length = e.length;
      f.decimals = e.decimals;
      layout.fields.push_back(std::move(f));
    }
    // MarshalLayOut fills in the offsets and the total length; false when the structure is too
    // long.
    if (!MarshalLayOut(&layout))
      return refuse(std::string("RfcInstallStructure: structure ") + name + " is too long");
    std::lock_guard<std::mutex> guard(registryLock());
    std::vector<Installed> &registry = installedTypes();
    // The same name with identical laid-out fields gets its existing handle back; the same name
    // with other fields gets a new handle.
    for (size_t i = 0; i < registry.size(); ++i) {
      if (registry[i].name == name && sameFields(registry[i].layout, layout)) {
        *typeHandle = static_cast<RfcTypeHandle>(i + kRfcTypeLastScalar + 1);
        return 0;
      }
    }
    // Keeps the largest handle, registry size + kRfcTypeLastScalar + 1, within uint32.
    if (registry.size() >= UINT32_MAX - kRfcTypeLastScalar - 1)
      return refuse("RfcInstallStructure: no more type handles");
    // The new entry's handle is its position counted from 1, plus kRfcTypeLastScalar.
    registry.push_back({name, std::move(layout)});
    *typeHandle = static_cast<RfcTypeHandle>(registry.size() + kRfcTypeLastScalar);
    return 0;
  } catch (const std::bad_alloc &) {
    // An allocation failure in the layout or in the registry ends as a memory error with return
    // code 1.
    RfcErrorStore(kRfcGroupProgram, kRfcKeyMemory, "RfcInstallStructure: no memory");
    return 1;
  }
}
