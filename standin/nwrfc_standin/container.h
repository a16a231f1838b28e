// StandinContainer: the data containers of the NW RFC API's stand-in, a
// function's parameters, structures and tables, and the typed access to
// their fields (RfcCreateFunction, RfcDestroyFunction, RfcDescribeFunction,
// RfcDescribeType, RfcSet*/RfcGet*, RfcGetStructure, RfcGetTable,
// RfcAppendNewRow, RfcDeleteAllRows, RfcMoveTo, RfcGetRowCount,
// RfcGetCurrentRow).
//
// A container holds its values as the system holds them, in its
// single-byte code page and layouts (a structure's bytes by the system's
// offsets), so that a call goes to the system and back by the wire's
// codec. The typed access converts each value to and from the API's form:
// texts UTF-16 (a character beyond ISO-8859-1 is RFC_CONVERSION_FAILURE
// naming the field), packed numbers as decimal text, integers and floats as
// numbers. A setter checks its value against the field (digits for NUM and
// dates and times, the range of INT1 and INT2, a number that fits a packed
// field) and refuses it with RFC_CONVERSION_FAILURE instead of cutting it.
//
// Owns: a function owns its parameters' values, structures and tables; a
// table owns its rows. Handles stay valid until RfcDestroyFunction.
#ifndef VORTEL_NWRFC_STANDIN_CONTAINER_H
#define VORTEL_NWRFC_STANDIN_CONTAINER_H

#include "nwrfc_standin/metadata.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

class StandinStructure;
class StandinTable;

// One value of a container: the bytes of a scalar field inside a buffer, or
// a structure or table.
struct StandinSlot {
  std::string name;
  RFCTYPE type = RFCTYPE_CHAR;
  uint32_t decimals = 0;
  char *bytes = nullptr; // a scalar's bytes, length of them
  uint32_t length = 0;
  StandinStructure *structure = nullptr;
  StandinTable *table = nullptr;
};

class StandinContainer {
public:
  virtual ~StandinContainer() = default;
  // The value named name; false with info filled when there is none.
  virtual bool Find(const std::string &name, StandinSlot *slot, RFC_ERROR_INFO *info) = 0;
};

class StandinStructure : public StandinContainer {
public:
  explicit StandinStructure(const StandinType &type);
  bool Find(const std::string &name, StandinSlot *slot, RFC_ERROR_INFO *info) override;
  const StandinType &type;
  std::string bytes; // type.layout.length bytes
};

class StandinTable : public StandinContainer {
public:
  explicit StandinTable(const StandinType &type) : type(type) {}
  // The fields of the current row.
  bool Find(const std::string &name, StandinSlot *slot, RFC_ERROR_INFO *info) override;
  StandinStructure &Append();
  const StandinType &type;
  std::deque<StandinStructure> rows;
  size_t current = 0; // index of the current row; rows.size() when none
};

// A function's parameter values. Each parameter is active once it was set
// or its structure or table was asked for: only active imports and tables
// go to the system, so that an import left alone keeps its ABAP default.
class StandinFunction : public StandinContainer {
public:
  explicit StandinFunction(const StandinFunctionDesc &desc);
  bool Find(const std::string &name, StandinSlot *slot, RFC_ERROR_INFO *info) override;

  struct Value {
    const StandinParameter *parameter;
    std::string bytes; // a scalar
    std::unique_ptr<StandinStructure> structure;
    std::unique_ptr<StandinTable> table;
    bool active = false;
  };
  const StandinFunctionDesc &desc;
  std::vector<Value> values;
};

#endif
