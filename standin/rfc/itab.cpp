// Internal tables: blocks of lines, a registry of live handles.
#include "rfc/itab.h"

#include <mutex>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// Bytes in one block; a line of this length or longer gets a block of its own.
constexpr size_t kBlockBytes = 64 * 1024;

// A table's fill lines sit perBlock to a block, stride bytes apart, so line n (counted from 1) is
// at block (n-1)/perBlock, slot (n-1)%perBlock.
struct Itab {
  std::string name;
  uint32_t lineLength = 0;
  size_t stride = 1;   // bytes per line in a block, at least 1
  size_t perBlock = 1; // lines per block
  uint32_t fill = 0;
  std::vector<std::unique_ptr<char[]>> blocks;
};

// Threads that work their own connections create and delete tables side
// by side; the set of live tables is theirs together.
std::mutex &liveLock() {
  static std::mutex lock;
  return lock;
}

// Holds each table that ItCreate made and ItDelete has not yet removed; the table's own address is
// its handle.
std::unordered_set<Itab *> &liveTables() {
  static std::unordered_set<Itab *> live;
  return live;
}

// Null unless handle is in the live set, looked up under liveLock.
Itab *findItab(ItHandle handle) {
  auto *itab = static_cast<Itab *>(handle);
  std::lock_guard<std::mutex> guard(liveLock());
  if (itab == nullptr || liveTables().count(itab) == 0)
    return nullptr;
  return itab;
}

} // namespace

int ItIsLive(ItHandle itab) { return findItab(itab) != nullptr ? 1 : 0; }

extern "C" {

ItHandle ItCreate(const char *name, uint32_t lineLength, uint32_t, uint32_t) {
  try {
    auto itab = std::make_unique<Itab>();
    itab->name = name != nullptr ? name : "";
    itab->lineLength = lineLength;
    // A zero line length still gets one byte per line, so the block arithmetic never divides by
    // zero; e.g. lineLength 100 gives stride 100 and 65536/100 = 655 lines per block, and 70000
    // gives 1.
    itab->stride = lineLength > 0 ? lineLength : 1;
    itab->perBlock = itab->stride >= kBlockBytes ? 1 : kBlockBytes / itab->stride;
    std::lock_guard<std::mutex> guard(liveLock());
    // Registered before release, so the handle is live as soon as the caller has it; if anything
    // above throws bad_alloc, the unique_ptr frees the table.
    liveTables().insert(itab.get());
    return itab.release();
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

void *ItAppLine(ItHandle handle) {
  Itab *itab = findItab(handle);
  // A fill of UINT32_MAX refuses more lines, since ItGetLine's uint32 line number could not reach
  // another.
  if (itab == nullptr || itab->fill == UINT32_MAX)
    return nullptr;
  size_t block = itab->fill / itab->perBlock;
  size_t slot = itab->fill % itab->perBlock;
  // Blocks are only added at the end and never moved, so earlier lines keep their addresses; e.g.
  // with 655 per block, fill 655 gives block 1, slot 0, which needs a new block while only one
  // exists.
  if (block == itab->blocks.size()) {
    char *bytes = new (std::nothrow) char[itab->perBlock * itab->stride];
    if (bytes == nullptr)
      return nullptr;
    // If the vector cannot grow, the new block is freed and fill stays as it was.
    try {
      itab->blocks.emplace_back(bytes);
    } catch (const std::bad_alloc &) {
      delete[] bytes;
      return nullptr;
    }
  }
  char *line = itab->blocks[block].get() + slot * itab->stride;
  std::fill(line, line + itab->stride, '\0');
  ++itab->fill;
  return line;
}

void *ItGetLine(ItHandle handle, uint32_t line) {
  Itab *itab = findItab(handle);
  // Lines are numbered 1 to fill; 0 or a number past fill gives null.
  if (itab == nullptr || line == 0 || line > itab->fill)
    return nullptr;
  size_t index = line - 1;
  return itab->blocks[index / itab->perBlock].get() + (index % itab->perBlock) * itab->stride;
}

uint32_t ItFill(ItHandle handle) {
  Itab *itab = findItab(handle);
  return itab != nullptr ? itab->fill : 0;
}

uint32_t ItLeng(ItHandle handle) {
  Itab *itab = findItab(handle);
  return itab != nullptr ? itab->lineLength : 0;
}

int ItFree(ItHandle handle) {
  Itab *itab = findItab(handle);
  if (itab != nullptr) {
    itab->blocks.clear();
    itab->fill = 0;
  }
  return 0;
}

int ItDelete(ItHandle handle) {
  Itab *itab = findItab(handle);
  if (itab != nullptr) {
    // Leaves the set before it is deleted, so later calls with this handle find nothing.
    std::lock_guard<std::mutex> guard(liveLock());
    liveTables().erase(itab);
    delete itab;
  }
  return 0;
}

} // extern "C"
