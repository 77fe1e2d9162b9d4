// The heap: 16 MB arenas taken from the operating system, each with an
// address-ordered free list.  Blocks carry no header: whoever releases a
// block gives its size again, and the heap normalises it as it did when the
// block was handed out.  The checking forms validate a size computed at run
// time; the direct forms are for sizes that are already normalised.
#pragma once

#include <cstdint>

#include "platform/sanitizer_hooks.h"

namespace rt {

// The room of a new arena above its header: the largest block.
inline constexpr int32_t kHeapLargestBlock = 0xFFFFE0;
inline constexpr uint32_t kHeapSmallestBlock = 8;

// The block size for a size given to a checking entry (the comparison is
// signed: negative sizes become 8), or 0 when it is too large.
constexpr uint32_t NormalizeHeapSize(int32_t size) {
  if (size > kHeapLargestBlock) return 0;
  if (size <= static_cast<int32_t>(kHeapSmallestBlock)) return kHeapSmallestBlock;
  return (static_cast<uint32_t>(size) + 3) & ~3u;
}

// The block size the direct entries use: a normalised size stays as it is;
// a smaller or unaligned one is normalised as by the checking entries, so
// that a release always matches its allocation; 0 when it is too large.
constexpr uint32_t NormalizeExactHeapSize(uint32_t size) {
  return size > static_cast<uint32_t>(kHeapLargestBlock) ? 0 : NormalizeHeapSize(static_cast<int32_t>(size));
}

// Creates the first arena (start-up, once the exception handler is
// installed); a heap that exists is kept.
void HeapInit();

// Hands out a block of `size` bytes, set to zero when bit 0 of `clear` is
// set, stores its address in *variable (when not null) and returns it.  A
// size too large raises ExcepAllocationFailure with the size as
// information.  When an exception it raises returns, the result and
// *variable are null.
[[gnu::noinline]] void* HeapAllocate(int32_t size, uint8_t clear, void** variable);
[[gnu::noinline]] void* HeapAllocateExact(uint32_t size, uint8_t clear, void** variable);

// Returns the block of `size` bytes at `block` to its arena.  A block that is
// not valid raises ExcepPointer (a size too large with the size as
// information); the heap then stays as it was.
[[gnu::noinline]] void HeapFree(void* block, int32_t size);
[[gnu::noinline]] void HeapFreeExact(void* block, uint32_t size);

// The checking forms of the C interface, which refuse a negative size as
// they refuse one too large, with the size as information: no block (the
// allocation's ExcepAllocationFailure), nothing released (the release's
// ExcepPointer).
[[gnu::noinline]] void* HeapAllocateStrict(int32_t size, uint8_t clear, void** variable);
[[gnu::noinline]] void HeapFreeStrict(void* block, int32_t size);

// ExcepPointer (severity 1) unless `address` lies in the used part of an
// arena; the live check also refuses an address inside a free block.
[[gnu::noinline]] void CheckHeapPointer(const void* address);
[[gnu::noinline]] void CheckLiveHeapPointer(const void* address);

// True when [address, address + bytes) lies in the used part of an arena.
bool InHeapUsedPart(const void* address, uint32_t bytes);

// The 32-bit word at `address` in the used part of an arena, read whether
// or not its block is handed out: for a caller that takes a block's size
// from the block itself before the release checks the block (a heap
// string's descriptor, disposed twice).
RT_UNCHECKED_ACCESS inline uint32_t PeekHeapWord(const void* address) {
  uint32_t word;
  __builtin_memcpy(&word, address, sizeof word);
  return word;
}

// The total size of the free blocks of all arenas.  An arena's figures fit
// 32 bits; the totals over many arenas do not on the 64-bit targets.
uint64_t HeapFreeBytes();

// The bytes handed out and not released, over all arenas.
uint64_t HeapBytesInUse();

// Makes every later allocation and release run under a mutex semaphore;
// returns the system's error code when the semaphore cannot be created
// (nothing changes then), 0 otherwise.
uint32_t HeapEnableLocking();

}  // namespace rt
