// The pointer checks and the heap's figures.  None of them takes the lock or
// changes anything.

#include "exceptions/exception_codes.h"
#include "memory/heap.h"
#include "memory/heap_arena.h"
#include "memory/heap_index.h"
#include "exceptions/raise.h"

namespace rt {

namespace {

// True when `offset` lies inside a free block of the arena: the last block
// that starts at or below it reaches beyond it.
bool InFreeBlock(const HeapArena* arena, uint32_t offset) {
  if (arena->freeBytes == 0) return false;
  uint32_t node = FreeBlockBelow(IndexOf(arena), (offset & ~3u) + 4);
  return node != kSentinel && offset - node < NodeSize(arena, node);
}

}  // namespace

void CheckHeapPointer(const void* address) {
  if (ArenaHolding(address) == nullptr) RaiseAtCaller(ExcepPointer, QualifierWord(ExcepNoQualifier, 1), 0, __builtin_frame_address(0));
}

void CheckLiveHeapPointer(const void* address) {
  const HeapArena* arena = ArenaHolding(address);
  if (arena == nullptr ||
      InFreeBlock(arena, static_cast<uint32_t>(static_cast<const char*>(address) - ArenaBase(arena))))
    RaiseAtCaller(ExcepPointer, QualifierWord(ExcepNoQualifier, 1), 0, __builtin_frame_address(0));
}

bool InHeapUsedPart(const void* address, uint32_t bytes) {
  const HeapArena* arena = ArenaHolding(address);
  if (arena == nullptr) return false;
  uint64_t offset = static_cast<uint64_t>(static_cast<const char*>(address) - ArenaBase(arena));
  return offset + bytes <= arena->top;
}

uint64_t HeapFreeBytes() {
  uint64_t total = 0;
  for (const HeapArena* arena = heapFirstArena; arena != nullptr; arena = NextArena(arena))
    total += arena->freeBytes;
  return total;
}

uint64_t HeapBytesInUse() {
  uint64_t total = 0;
  for (const HeapArena* arena = heapFirstArena; arena != nullptr; arena = NextArena(arena))
    total += arena->top - kArenaHeaderSize - arena->freeBytes;
  return total;
}

}  // namespace rt
