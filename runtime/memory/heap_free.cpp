// Release: the block goes back into its arena's address-ordered free list
// and merges with the free blocks it touches.  Every check comes before the
// first change, so a block that is not valid leaves the heap as it was.

#include "exceptions/exception_codes.h"
#include "memory/heap.h"
#include "memory/heap_arena.h"
#include "memory/heap_index.h"
#include "memory/heap_lock.h"
#include "memory/heap_poison.h"
#include "exceptions/raise.h"

namespace rt {

namespace {

// Releases [block, block + size) of `arena`; false when it is not a block
// that the arena handed out and still holds.  The index gives the
// neighbours and their sizes, so the nodes are only written.
bool ReleaseIn(HeapArena* arena, uint32_t block, uint32_t size) {
  if (block % 4 != 0) return false;
  uint64_t end = uint64_t{block} + size;
  if (end > arena->top) return false;

  // The neighbours: the last node below the block and the one after it.
  ArenaIndex* index = IndexOf(arena);
  uint32_t lower = FreeBlockBelow(index, block);
  uint32_t upper = FreeBlockFrom(index, block);
  if (upper != kSentinel && upper < end) return false;
  uint32_t lowerSize = lower == kSentinel ? 0 : FreeBlockSize(index, arena, lower);
  uint32_t lowerEnd = lower + lowerSize;
  if (lowerEnd > block) return false;

  uint32_t node = block;
  uint32_t nodeSize = size;
  if (lowerEnd == block) {
    node = lower;
    nodeSize += lowerSize;
  } else {
    SetNodeNext(arena, lower, node);
  }
  uint32_t following = upper;
  if (upper != kSentinel && upper == end) {
    uint32_t upperSize = FreeBlockSize(index, arena, upper);
    if (arena->rover == upper) arena->rover = node;
    following = FreeBlockFrom(index, upper + 4);
    nodeSize += upperSize;
    UnindexFreeBlock(index, arena, upper, upperSize);
  }
  // A merged lower block keeps its link unless the upper one joined it.
  if (node == block || following != upper) SetNodeNext(arena, node, following);
  SetNodeSize(arena, node, nodeSize);
  if (node == block)
    IndexFreeBlock(index, node, nodeSize);
  else
    ResizeFreeBlock(index, arena, node, lowerSize, nodeSize);
  arena->freeBytes += size;
  HideReleasedBlock(arena, block, size, lowerEnd == block);
  return true;
}

void Release(void* block, uint32_t size, void* entryFrame) {
  if (!heapLockHook()) {
    RaiseAtCaller(ExcepThreads, QualifierWord(ExcepNoQualifier, 0), 0, entryFrame);
    return;
  }
  // A size of 0 is one too large for any block.
  HeapArena* arena = ArenaHolding(block);
  bool released = arena != nullptr && size != 0 &&
                  ReleaseIn(arena, static_cast<uint32_t>(static_cast<char*>(block) - ArenaBase(arena)), size);
  heapUnlockHook();
  if (!released) RaiseAtCaller(ExcepPointer, QualifierWord(ExcepNoQualifier, 0), 0, entryFrame);
}

}  // namespace

void HeapFree(void* block, int32_t size) {
  uint32_t normalized = NormalizeHeapSize(size);
  if (normalized == 0) {
    RaiseAtCaller(ExcepPointer, QualifierWord(ExcepNoQualifier, 0), 0, __builtin_frame_address(0));
    return;
  }
  Release(block, normalized, __builtin_frame_address(0));
}

void HeapFreeExact(void* block, uint32_t size) {
  Release(block, NormalizeExactHeapSize(size), __builtin_frame_address(0));
}

}  // namespace rt
