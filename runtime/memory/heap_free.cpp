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

// Releases [block, block + size) of `arena`, creation number `number`;
// false when it is not a block that the arena handed out and still holds.
bool ReleaseIn(HeapArena* arena, uint32_t number, uint32_t block, uint32_t size) {
  ArenaIndex* index = IndexOfNumber(number);
  if (block % 4 != 0) return false;
  uint64_t end = uint64_t{block} + size;
  if (end > arena->top) return false;

  // The neighbours: the last node below the block and the one after it.
  // In allocation and reverse order the rover is often the lower one, and
  // its node is at hand; otherwise the index has them, and their sizes.
  uint32_t lower = arena->rover;
  uint32_t upper = NodeNext(arena, lower);
  uint32_t lowerSize;
  if (lower < block && (upper >= block || upper == kSentinel)) {
    lowerSize = NodeSize(arena, lower);
  } else {
    FreeBlocksAround(index, block, &lower, &upper);
    lowerSize = lower == kSentinel ? 0 : FreeBlockSize(index, arena, lower);
  }
  if (upper != kSentinel && upper < end) return false;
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
  // The upper block's node is read only when the index cannot give its
  // size; then it gives the link too.
  uint32_t following = upper;
  uint32_t upperSize = 0;
  if (upper != kSentinel && upper == end) {
    upperSize = IndexedBlockSize(index, upper);
    if (upperSize != 0) {
      following = FreeBlockFrom(index, upper + 4);
    } else {
      upperSize = NodeSize(arena, upper);
      following = NodeNext(arena, upper);
    }
    if (arena->rover == upper) arena->rover = node;
    nodeSize += upperSize;
  }
  // A merged lower block keeps its link unless the upper one joined it.
  if (node == block || following != upper) SetNodeNext(arena, node, following);
  SetNodeSize(arena, node, nodeSize);
  // The grown block enters the index before the upper one leaves it, so
  // that the levels above the upper block need not be recomputed.
  if (node == block)
    IndexFreeBlock(index, node, nodeSize);
  else
    ResizeFreeBlock(index, arena, node, lowerSize, nodeSize);
  if (upperSize != 0) UnindexFreeBlock(index, arena, upper, upperSize);
  arena->freeBytes += size;
  arenaSummaries[number].room = ArenaRoom(arena, index);
  HideReleasedBlock(arena, block, size, lowerEnd == block);
  return true;
}

void Release(void* block, uint32_t size, void* entryFrame) {
  if (!heapLockHook()) {
    RaiseAtCaller(ExcepThreads, QualifierWord(ExcepNoQualifier, 0), 0, entryFrame);
    return;
  }
  // A size of 0 is one too large for any block.
  uint32_t number = 0;
  HeapArena* arena = ArenaHolding(block, &number);
  bool released = arena != nullptr && size != 0 &&
                  ReleaseIn(arena, number, static_cast<uint32_t>(static_cast<char*>(block) - ArenaBase(arena)), size);
  heapUnlockHook();
  if (!released) RaiseAtCaller(ExcepPointer, QualifierWord(ExcepNoQualifier, 0), 0, entryFrame);
}

// A release of a size that no block has: ExcepPointer with the size as
// information, and nothing released.
void RefuseSize(int32_t size, void* entryFrame) {
  RaiseAtCaller(ExcepPointer, QualifierWord(ExcepNoQualifier, 0), size, entryFrame);
}

void ReleaseChecked(void* block, int32_t size, void* entryFrame) {
  uint32_t normalized = NormalizeHeapSize(size);
  if (normalized == 0) return RefuseSize(size, entryFrame);
  Release(block, normalized, entryFrame);
}

}  // namespace

void HeapFree(void* block, int32_t size) { ReleaseChecked(block, size, __builtin_frame_address(0)); }

void HeapFreeStrict(void* block, int32_t size) {
  if (size < 0) return RefuseSize(size, __builtin_frame_address(0));
  ReleaseChecked(block, size, __builtin_frame_address(0));
}

void HeapFreeExact(void* block, uint32_t size) {
  Release(block, NormalizeExactHeapSize(size), __builtin_frame_address(0));
}

}  // namespace rt
