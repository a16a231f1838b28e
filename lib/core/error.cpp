#include "core/error.h"

#include <cstdio>

namespace {

// Per thread: each of vortel-table's parallel sessions runs on its own
// thread, and a code recorded on one must not answer another's question.
thread_local ErrorCode lastError = 0;
int32_t traceFlag = 0;

// Trace names by module number. Modules 16 and 17 are named like the rest so
// that every trace line stays readable.
constexpr const char *kModuleNames[] = {
    "NO",        "Allocator", "DataTable", "Extractor",  "Function",
    "HashTable", "LinkedList", "Parameter", "RFC",       "Util",
    "Session",   "String",    "Structure", "Element",    "Table",
    "DataChunks", "DictionaryCache", "Conversion",
};

} // namespace

const char *ErrorModuleName(uint32_t module) {
  constexpr uint32_t count = sizeof kModuleNames / sizeof kModuleNames[0];
  return module < count ? kModuleNames[module] : "Unknown";
}

void ErrorSet(ErrorCode code) {
  lastError = code;
  if (traceFlag == 1) {
    std::fprintf(stderr, "> Trace: Error in Module %s, Error Code %04x.\n",
                 ErrorModuleName(code >> 16), static_cast<unsigned>(code & 0xFFFFu));
  }
}

ErrorCode ErrorGetLast(void) { return lastError; }

void ErrorSetTrace(int32_t flag) {
  traceFlag = flag;
  if (flag == 1)
    std::fputs("<Trace on>\n", stderr);
  else if (flag == 0)
    std::fputs("<Trace off>\n", stderr);
}
