// The RFC library binding: the operations of the RFC library that the access
// library calls, with the records that pass through them. These declarations
// are this project's own. The stand-in library in rfc/ implements exactly
// them; a site with a vendor library that offers the same operations links
// that instead (see docs/rfc-backends.md).
//
// Ownership: the caller owns every record and buffer it passes in. The
// library owns connection handles (until RfcClose), internal tables (until
// ItDelete), the lines that ItAppLine/ItGetLine point into, and the exception
// text whose address RfcReceive/RfcCallReceive hand back (valid until the
// next call on any handle).
#ifndef VORTEL_CORE_RFC_BINDING_H
#define VORTEL_CORE_RFC_BINDING_H

#include <cstdint>

// RFC type codes: the internal form of a field or value. A structured value
// carries the type handle of its installed structure instead (always > 10).
enum RfcTypeCode : uint32_t {
  kRfcTypeChar = 0,    // characters, blank-padded
  kRfcTypeDate = 1,    // 8 digits YYYYMMDD
  kRfcTypePacked = 2,  // packed decimal (BCD), sign in the last half byte
  kRfcTypeTime = 3,    // 6 digits HHMMSS
  kRfcTypeBytes = 4,   // raw bytes
  kRfcTypeTable = 5,   // internal table
  kRfcTypeNumText = 6, // digits, zero-padded on the left
  kRfcTypeFloat = 7,   // 8-byte IEEE double
  kRfcTypeInt = 8,     // 4-byte integer
  kRfcTypeInt2 = 9,    // 2-byte integer
  kRfcTypeInt1 = 10,   // 1-byte unsigned integer
};

// Highest scalar type code; type handles are always greater.
constexpr uint32_t kRfcTypeLastScalar = 10;

extern "C" {

typedef uint32_t RfcHandle;     // connection; 0 = none
typedef uint32_t RfcTypeHandle; // installed structure type; > 10
typedef void *ItHandle;         // internal table

// One entry of a parameter list; a list ends with an entry whose name is null.
struct RfcParameter {
  const char *name;
  uint32_t nameLength; // bytes of name, without terminator
  uint32_t type;       // RFC type code, or a structure's type handle
  uint32_t length;     // bytes of the value
  void *value;         // read when sending, written when receiving
};

// One entry of a table list; a list ends with an entry whose name is null.
struct RfcTable {
  const char *name;
  uint32_t nameLength;
  uint32_t type; // row structure's type handle, 0 when the rows have none
  uint32_t rowLength;
  ItHandle itab;
  uint32_t reserved1; // left 0
  uint32_t reserved2; // left 0
};

constexpr int kRfcKeySize = 33;      // up to 32 characters and a terminator
constexpr int kRfcMessageSize = 512; // terminated message text

// The key of an error record when the library ran out of memory.
constexpr const char *kRfcKeyMemory = "RFC_ERROR_MEMORY";

// The library's error record.
struct RfcErrorRecord {
  int32_t group;
  char key[kRfcKeySize];
  char message[kRfcMessageSize];
};

// One field of a structure to install, in the structure's order.
struct RfcFieldEntry {
  const char *name;
  uint32_t type;
  uint32_t length;
  uint32_t decimals;
  uint32_t offset; // left 0: the library lays the fields out itself
};

// Result codes of RfcCall, RfcReceive and RfcCallReceive.
enum RfcResult : int {
  kRfcOk = 0,
  kRfcFailure = 1,
  kRfcException = 2,    // an ABAP exception; its name is handed back
  kRfcSysException = 3, // a system exception; its text is handed back
};

// Logs on; the handle, or 0 with error filled.
RfcHandle RfcOpenEx(const char *connection, RfcErrorRecord *error);
void RfcClose(RfcHandle handle);
// Fills error with the last failure (of any handle). Returns 0.
int RfcLastErrorEx(RfcErrorRecord *error);

int RfcCall(RfcHandle handle, const char *function, RfcParameter *sending, RfcTable *tables);
int RfcReceive(RfcHandle handle, RfcParameter *receiving, RfcTable *tables, char **exception);
int RfcCallReceive(RfcHandle handle, const char *function, RfcParameter *sending,
                   RfcParameter *receiving, RfcTable *tables, char **exception);
// 0 when the partner of handle can be listened to; 1 = failure.
int RfcListen(RfcHandle handle);

// Installs a structure; 0 with *typeHandle set, else non-zero.
int RfcInstallStructure(const char *name, RfcFieldEntry *fields, uint32_t count,
                        RfcTypeHandle *typeHandle);

// Internal tables. ItCreate's last two arguments are left 0. A null handle
// gives 0 or null from every operation.
ItHandle ItCreate(const char *name, uint32_t lineLength, uint32_t reserved1, uint32_t reserved2);
void *ItAppLine(ItHandle itab);                // null when no memory
void *ItGetLine(ItHandle itab, uint32_t line); // lines from 1; null outside
uint32_t ItFill(ItHandle itab);
uint32_t ItLeng(ItHandle itab);
int ItFree(ItHandle itab);   // removes every line, handle stays valid; 0
int ItDelete(ItHandle itab); // the table is gone; 0

} // extern "C"

#endif
