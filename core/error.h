// Error codes and trace.
//
// Every library operation that fails records an ErrorCode here and returns
// its own failure value. The store holds only the most recent code; success
// never clears it. The trace, when switched on with ErrorSetTrace(1), writes
// one line per recorded code to the standard error stream.
//
// Owns: the process-wide last-error store and trace switch. Callers own nothing.
#ifndef VORTEL_CORE_ERROR_H
#define VORTEL_CORE_ERROR_H

#include <cstdint>

typedef uint32_t ErrorCode;

// Module numbers (bits 31..16 of an ErrorCode).
enum ErrorModule : uint32_t {
  kModuleNone = 0,
  kModuleAllocator = 1,
  kModuleDataTable = 2,
  kModuleExtractor = 3,
  kModuleFunction = 4,
  kModuleHashTable = 5,
  kModuleLinkedList = 6,
  kModuleParameter = 7,
  kModuleRfc = 8,
  kModuleUtil = 9,
  kModuleSession = 10,
  kModuleString = 11,
  kModuleStructure = 12,
  kModuleElement = 13,
  kModuleTable = 14,
  kModuleDataChunks = 15,
  kModuleDictionaryCache = 16,
  kModuleConversion = 17,
};

// Reasons (bits 15..0), shared by every module.
enum ErrorReason : uint32_t {
  kReasonCreate = 1,      // the operation's own record cannot be allocated
  kReasonAlloc = 2,       // an allocation inside the operation failed
  kReasonNotFound = 3,    // something named was not found
  kReasonNullFree = 4,    // a null block was handed to the allocator's release
  kReasonArgument = 5,    // an argument (or a required field of one) is null
  kReasonRemote = 6,      // a call into R/3 failed
  kReasonNotConnected = 7 // the session is not connected
};

constexpr ErrorCode ErrorMake(uint32_t module, uint32_t reason) {
  return (module << 16) | (reason & 0xFFFFu);
}

// Records code as the last error; with the trace on, writes
// "> Trace: Error in Module %s, Error Code %04x.\n" to stderr.
void ErrorSet(ErrorCode code);

// The most recently recorded code, 0 if none.
ErrorCode ErrorGetLast(void);

// Stores flag; 1 writes "<Trace on>\n", 0 writes "<Trace off>\n", any other
// value is stored silently (and leaves the trace off).
void ErrorSetTrace(int32_t flag);

// The trace name of a module number ("Session", "DictionaryCache", ...);
// "Unknown" for numbers that no module uses.
const char *ErrorModuleName(uint32_t module);

#endif
