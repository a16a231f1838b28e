#include "core/allocator.h"

#include "core/error.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

long countdown = 0;  // allocations left before the injected failure; 0 = off
bool sticky = false; // keep failing after the countdown ran out
// Counted from every thread that allocates (parallel sessions).
std::atomic<long> liveBlocks{0};
std::atomic<long> failures{0};

// Every allocation of the library passes here, so the seam covers them all.
void *rawAlloc(size_t size) {
  void *block = AllocatorFaultDue() ? nullptr : std::malloc(size == 0 ? 1 : size);
  if (block)
    ++liveBlocks;
  else
    ++failures;
  return block;
}

} // namespace

bool AllocatorFaultDue(void) {
  if (countdown == 0 || --countdown > 0)
    return false;
  if (sticky)
    countdown = 1;
  return true;
}

void AllocatorCountFailure(void) { ++failures; }

void *AllocatorAlloc(size_t size) {
  void *block = rawAlloc(size);
  if (!block) {
    ErrorSet(kErrorAllocatorAlloc);
    return nullptr;
  }
  std::memset(block, 0, size);
  return block;
}

void AllocatorFree(void *block) {
  if (!block) {
    ErrorSet(kErrorAllocatorNullFree);
    return;
  }
  --liveBlocks;
  std::free(block);
}

void AllocatorFreeOptional(void *block) {
  if (block)
    AllocatorFree(block);
}

char *AllocatorDuplicate(const char *text) {
  size_t size = std::strlen(text) + 1;
  char *copy = static_cast<char *>(rawAlloc(size));
  if (copy)
    std::memcpy(copy, text, size);
  return copy;
}

void AllocatorFailAt(long n) {
  countdown = n > 0 ? n : 0;
  sticky = false;
}

void AllocatorFailFrom(long n) {
  countdown = n > 0 ? n : 0;
  sticky = n > 0;
}

long AllocatorLiveBlocks(void) { return liveBlocks; }

long AllocatorFailures(void) { return failures; }
