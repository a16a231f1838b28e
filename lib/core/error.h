// Error codes and trace.
//
// Every library operation that fails records an ErrorCode here and returns
// its own failure value. The store holds only the most recent code; success
// never clears it. The trace, when switched on with ErrorSetTrace(1), writes
// one line per recorded code to the standard error stream. Code and tests
// name a code by its kError constant below, never by its number.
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

// Every code the library records, named kError<Module><Reason>. Stored codes
// and trace lines carry the numbers, so each name keeps the number shown
// beside it; tests/unit/error_test.cpp pins them.
constexpr ErrorCode kErrorAllocatorAlloc = ErrorMake(kModuleAllocator, kReasonAlloc);       // 0x00010002
constexpr ErrorCode kErrorAllocatorNullFree = ErrorMake(kModuleAllocator, kReasonNullFree); // 0x00010004

constexpr ErrorCode kErrorDataTableCreate = ErrorMake(kModuleDataTable, kReasonCreate);             // 0x00020001
constexpr ErrorCode kErrorDataTableAlloc = ErrorMake(kModuleDataTable, kReasonAlloc);               // 0x00020002
constexpr ErrorCode kErrorDataTableNotFound = ErrorMake(kModuleDataTable, kReasonNotFound);         // 0x00020003
constexpr ErrorCode kErrorDataTableArgument = ErrorMake(kModuleDataTable, kReasonArgument);         // 0x00020005
constexpr ErrorCode kErrorDataTableRemote = ErrorMake(kModuleDataTable, kReasonRemote);             // 0x00020006
constexpr ErrorCode kErrorDataTableNotConnected = ErrorMake(kModuleDataTable, kReasonNotConnected); // 0x00020007

constexpr ErrorCode kErrorExtractorArgument = ErrorMake(kModuleExtractor, kReasonArgument); // 0x00030005

constexpr ErrorCode kErrorFunctionCreate = ErrorMake(kModuleFunction, kReasonCreate);             // 0x00040001
constexpr ErrorCode kErrorFunctionAlloc = ErrorMake(kModuleFunction, kReasonAlloc);               // 0x00040002
constexpr ErrorCode kErrorFunctionNotFound = ErrorMake(kModuleFunction, kReasonNotFound);         // 0x00040003
constexpr ErrorCode kErrorFunctionArgument = ErrorMake(kModuleFunction, kReasonArgument);         // 0x00040005
constexpr ErrorCode kErrorFunctionRemote = ErrorMake(kModuleFunction, kReasonRemote);             // 0x00040006
constexpr ErrorCode kErrorFunctionNotConnected = ErrorMake(kModuleFunction, kReasonNotConnected); // 0x00040007

constexpr ErrorCode kErrorLinkedListCreate = ErrorMake(kModuleLinkedList, kReasonCreate);     // 0x00060001
constexpr ErrorCode kErrorLinkedListAlloc = ErrorMake(kModuleLinkedList, kReasonAlloc);       // 0x00060002
constexpr ErrorCode kErrorLinkedListArgument = ErrorMake(kModuleLinkedList, kReasonArgument); // 0x00060005

constexpr ErrorCode kErrorParameterCreate = ErrorMake(kModuleParameter, kReasonCreate);     // 0x00070001
constexpr ErrorCode kErrorParameterNotFound = ErrorMake(kModuleParameter, kReasonNotFound); // 0x00070003
constexpr ErrorCode kErrorParameterArgument = ErrorMake(kModuleParameter, kReasonArgument); // 0x00070005

constexpr ErrorCode kErrorUtilNotFound = ErrorMake(kModuleUtil, kReasonNotFound); // 0x00090003

constexpr ErrorCode kErrorSessionCreate = ErrorMake(kModuleSession, kReasonCreate);             // 0x000A0001
constexpr ErrorCode kErrorSessionAlloc = ErrorMake(kModuleSession, kReasonAlloc);               // 0x000A0002
constexpr ErrorCode kErrorSessionArgument = ErrorMake(kModuleSession, kReasonArgument);         // 0x000A0005
constexpr ErrorCode kErrorSessionRemote = ErrorMake(kModuleSession, kReasonRemote);             // 0x000A0006
constexpr ErrorCode kErrorSessionNotConnected = ErrorMake(kModuleSession, kReasonNotConnected); // 0x000A0007

constexpr ErrorCode kErrorStringAlloc = ErrorMake(kModuleString, kReasonAlloc); // 0x000B0002

constexpr ErrorCode kErrorStructureCreate = ErrorMake(kModuleStructure, kReasonCreate);     // 0x000C0001
constexpr ErrorCode kErrorStructureAlloc = ErrorMake(kModuleStructure, kReasonAlloc);       // 0x000C0002
constexpr ErrorCode kErrorStructureArgument = ErrorMake(kModuleStructure, kReasonArgument); // 0x000C0005

constexpr ErrorCode kErrorElementCreate = ErrorMake(kModuleElement, kReasonCreate);     // 0x000D0001
constexpr ErrorCode kErrorElementArgument = ErrorMake(kModuleElement, kReasonArgument); // 0x000D0005

constexpr ErrorCode kErrorTableCreate = ErrorMake(kModuleTable, kReasonCreate);     // 0x000E0001
constexpr ErrorCode kErrorTableAlloc = ErrorMake(kModuleTable, kReasonAlloc);       // 0x000E0002
constexpr ErrorCode kErrorTableNotFound = ErrorMake(kModuleTable, kReasonNotFound); // 0x000E0003
constexpr ErrorCode kErrorTableArgument = ErrorMake(kModuleTable, kReasonArgument); // 0x000E0005

constexpr ErrorCode kErrorDataChunksCreate = ErrorMake(kModuleDataChunks, kReasonCreate); // 0x000F0001

constexpr ErrorCode kErrorDictionaryCacheArgument = ErrorMake(kModuleDictionaryCache, kReasonArgument);         // 0x00100005
constexpr ErrorCode kErrorDictionaryCacheRemote = ErrorMake(kModuleDictionaryCache, kReasonRemote);             // 0x00100006
constexpr ErrorCode kErrorDictionaryCacheNotConnected = ErrorMake(kModuleDictionaryCache, kReasonNotConnected); // 0x00100007

constexpr ErrorCode kErrorConversionArgument = ErrorMake(kModuleConversion, kReasonArgument); // 0x00110005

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
