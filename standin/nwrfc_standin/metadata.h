// StandinMetadata: function and type descriptions of the NW RFC API's
// stand-in (RfcGetFunctionDesc, RfcGetParameterDescByName, RfcGetFieldCount,
// RfcGetFieldDescByIndex, RfcGetFieldDescByName).
//
// As SAP's library does, the stand-in reads a function module's interface
// from the system itself: RFC_GET_FUNCTION_INTERFACE for the parameters,
// RFC_GET_STRUCTURE_DEFINITION for each structure and table row. The
// stand-in calls both with layouts of its own for their tables, so that
// describing them needs no description. Offsets and lengths are the
// system's (single-byte code page): nucLength and nucOffset; the Unicode
// lengths are twice those of character fields.
//
// Owns: nothing; a connection (nwrfc_standin/connection.h) owns the
// descriptions it read, until it is closed.
#ifndef VORTEL_NWRFC_STANDIN_METADATA_H
#define VORTEL_NWRFC_STANDIN_METADATA_H

#include "nwrfc_sdk/nwrfc_api.h"
#include "wire/wire.h"

#include <memory>
#include <string>
#include <vector>

// A structure or a table's row: a structured layout by the system's offsets.
struct StandinType {
  std::string name;
  WireLayout layout;
};

struct StandinParameter {
  std::string name;
  RFC_DIRECTION direction = RFC_IMPORT;
  RFCTYPE type = RFCTYPE_CHAR; // RFCTYPE_STRUCTURE, RFCTYPE_TABLE or a scalar
  uint32_t length = 0;         // bytes of a value (a structure's, a row's)
  uint32_t decimals = 0;
  const StandinType *rowType = nullptr; // of a structure or a table
  std::string defaultValue;
  bool optional = false;
};

struct StandinFunctionDesc {
  std::string name;
  std::vector<StandinParameter> parameters;
  std::vector<std::unique_ptr<StandinType>> types;
};

// Calls a function module on a connection for the descriptions: false with
// info filled when the call fails or the module raises an exception.
class StandinMetadataSource {
public:
  virtual ~StandinMetadataSource() = default;
  virtual bool Call(WireCall &call, WireReply *reply, RFC_ERROR_INFO *info) = 0;
};

// Reads the description of function from source; null with info filled
// (RFC_ABAP_EXCEPTION with key FU_NOT_FOUND for a module the system does not
// know).
std::unique_ptr<StandinFunctionDesc> StandinMetadataRead(StandinMetadataSource &source,
                                                         const std::string &function,
                                                         RFC_ERROR_INFO *info);

// The parameter of desc named name (in exact case); null when none.
const StandinParameter *StandinMetadataParameter(const StandinFunctionDesc &desc,
                                                 const std::string &name);

#endif
