// TypeRegistry: the structure types installed with RfcInstallStructure.
//
// Offsets follow natural alignment (MarshalLayOut), the rule by which the
// simulated system lays out its dictionary too. Handles start
// at 11 so that they never collide with scalar type codes; installing a
// structure again with the same name and fields gives the same handle.
//
// Owns: every installed layout, for the life of the process.
#ifndef VORTEL_RFC_TYPE_REGISTRY_H
#define VORTEL_RFC_TYPE_REGISTRY_H

#include "core/rfc_binding.h"
#include "wire/wire.h"

#include <cstdint>

// The layout installed under handle; false for a handle never handed out.
bool TypeRegistryFind(uint32_t handle, WireLayout *layout);

#endif
