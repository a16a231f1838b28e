// Allocator: every record and buffer of the access library comes from here,
// zero-filled, and goes back through AllocatorFree.
//
// Owns: nothing after a call returns; the caller owns every block it gets.
// A caller that must release a block on every path holds it in an
// AllocatorPtr (AllocatorText for a text a library operation returned).
//
// Tests reach every out-of-memory path through the fault-injection seam:
// AllocatorFailAt(n) makes the n-th allocation from now fail (1 = the next),
// once. AllocatorLiveBlocks counts blocks handed out and not yet released, so
// a test can see that a failed operation released what it had taken.
#ifndef VORTEL_CORE_ALLOCATOR_H
#define VORTEL_CORE_ALLOCATOR_H

#include "core/error.h"

#include <cstddef>
#include <memory>
#include <new>

// size zero-filled bytes, or null after recording kErrorAllocatorAlloc.
void *AllocatorAlloc(size_t size);

// Releases a block from AllocatorAlloc or AllocatorDuplicate; null records
// kErrorAllocatorNullFree and does nothing else.
void AllocatorFree(void *block);

// Releases block when there is one; null records nothing. For the optional
// fields of a record that its destroy operation releases.
void AllocatorFreeOptional(void *block);

// A new copy of text, as the C runtime's string duplication does; null when
// memory is exhausted, without recording a code (callers record their own).
char *AllocatorDuplicate(const char *text);

// Hands a held block to AllocatorFree. std::unique_ptr calls it only when it
// holds a block, so an empty owner records no code.
struct AllocatorDeleter {
  void operator()(void *block) const { AllocatorFree(block); }
};

// The one owner of a block from this allocator: released when the owner goes
// out of scope, on every path; release() hands it on instead. AllocatorPtr<T[]>
// owns an array and indexes it.
template <typename T> using AllocatorPtr = std::unique_ptr<T, AllocatorDeleter>;

// A text from the library (a field reading, a copy), owned by the caller.
using AllocatorText = AllocatorPtr<char>;

// Runs work, whose working texts or containers come from the standard
// library, and turns std::bad_alloc into failure after recording code:
// memory running out there fails the operation, and no exception leaves the
// library.
template <typename Result, typename Work> Result AllocatorContainNoMemory(Result failure, ErrorCode code, Work work) {
  try {
    return work();
  } catch (const std::bad_alloc &) {
    ErrorSet(code);
    return failure;
  }
}

// Fault injection for tests: the n-th allocation from now fails (n >= 1);
// n = 0 switches injection off. The failure happens once.
void AllocatorFailAt(long n);

// Fault injection for tests: every allocation from the n-th one on fails,
// until AllocatorFailAt(0) is called.
void AllocatorFailFrom(long n);

// Fault injection for tests: counts one allocation against the armed
// position and tells whether this one must fail. The allocator asks it for
// each block; a test build's operator new asks it too, so one count of
// positions covers the library's blocks and the standard library's alike.
bool AllocatorFaultDue(void);

// Counts, in AllocatorFailures, memory that ran out outside the allocator:
// the RFC library reporting that it had none (a null internal table or
// line, an error record with kRfcKeyMemory).
void AllocatorCountFailure(void);

// Blocks handed out and not released since the process started.
long AllocatorLiveBlocks(void);

// Allocations that failed since the process started. A caller compares it
// before and after a step whose failure codes cannot tell "not found" from
// "out of memory".
long AllocatorFailures(void);

#endif
