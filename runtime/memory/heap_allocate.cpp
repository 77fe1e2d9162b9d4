// Allocation: next fit from the rover over the arena's free blocks, then
// carving from `top`, arena after arena; a new arena when none can hold the
// block.

#include <cstring>

#include "exceptions/exception_codes.h"
#include "memory/heap.h"
#include "memory/heap_arena.h"
#include "memory/heap_index.h"
#include "memory/heap_lock.h"
#include "memory/heap_poison.h"
#include "exceptions/raise.h"

namespace rt {

namespace {

constexpr uint32_t kCommitBeyondTop = 4;  // committed memory reaches past `top`

// Next fit: the first block after the rover that fits, in address order,
// else the first from the arena's start up to the rover itself.  The index
// finds it as the walk round the list would, and the node before a block
// taken whole.  A block of the size asked is taken whole; a block at least
// 8 bytes larger gives its upper part.
bool TakeFromFreeList(HeapArena* arena, ArenaIndex* index, uint32_t size, uint32_t* block) {
  // The rover's node says whether any block follows it.
  uint32_t rover = arena->rover;
  uint32_t nodeSize = 0;
  uint32_t node =
      NodeNext(arena, rover) == kSentinel ? kNoPosition : FirstFittingBlock(index, arena, rover + 4, size, &nodeSize);
  if (node == kNoPosition && rover != kSentinel)
    node = FirstFittingBlock(index, arena, kArenaHeaderSize, size, &nodeSize);
  if (node == kNoPosition) return false;
  arena->freeBytes -= size;
  if (nodeSize == size) {
    uint32_t below = 0, following = 0;
    FreeBlocksBeside(index, node, &below, &following);
    SetNodeNext(arena, below, following);
    arena->rover = following;
    UnindexFreeBlock(index, arena, node, size);
    *block = node;
    return true;
  }
  SetNodeSize(arena, node, nodeSize - size);
  ResizeFreeBlock(index, arena, node, nodeSize, nodeSize - size);
  arena->rover = node;
  *block = node + nodeSize - size;
  return true;
}

enum class Carve { Done, NoRoom, Refused };

// Carves the block from `top`, committing first when the new `top` reaches
// the commit mark; a refused commitment leaves the arena as it was.
Carve CarveFromTop(HeapArena* arena, uint32_t size, uint32_t* block) {
  if (size > arena->end - arena->top) return Carve::NoRoom;
  uint32_t newTop = arena->top + size;
  if (newTop >= arena->commitMark && !CommitArenaBytes(arena, newTop - arena->commitMark + kCommitBeyondTop))
    return Carve::Refused;
  *block = arena->top;
  arena->top = newTop;
  return Carve::Done;
}

void StoreVariable(void** variable, void* value) {
  // The variable may lie in a 4-byte aligned heap block.
  if (variable != nullptr) std::memcpy(variable, &value, sizeof value);
}

void* Fail(void** variable) {
  StoreVariable(variable, nullptr);
  return nullptr;
}

// A new arena with the block carved from it, linked after the last one;
// null when the system refuses it.  The arena is linked only once it holds
// the block: a refused commitment leaves the heap as it was, and the arena
// for the next try.  A fresh arena holds any block of a normalised size.
HeapArena* CarveFromNewArena(uint32_t size, uint32_t* block, uint32_t* number) {
  HeapArena* arena = NewArena(number);
  if (arena == nullptr) return nullptr;
  if (CarveFromTop(arena, size, block) != Carve::Done) {
    ReturnNewArena(arena, *number);
    return nullptr;
  }
  LinkArena(arena, *number);
  return arena;
}

// The first arena, in the order of creation, that gives the block: from its
// free list, else from its top; a new arena when none can.  Null when the
// system refuses a commitment or a new arena.  The summaries pass over the
// arenas whose room is too small, which neither way could use; a summary
// that let the walk try an arena in vain is brought up to date then.
HeapArena* TakeBlock(uint32_t size, uint32_t* block, uint32_t* number) {
  if (heapFirstArena == nullptr) return CarveFromNewArena(size, block, number);
  for (uint32_t at = FirstArenaNumber();; at = arenaSummaries[at].next) {
    if (size <= arenaSummaries[at].room) {
      HeapArena* arena = ArenaOfNumber(at);
      *number = at;
      if (size <= arena->freeBytes && TakeFromFreeList(arena, IndexOfNumber(at), size, block)) return arena;
      Carve carve = CarveFromTop(arena, size, block);
      if (carve == Carve::Done) return arena;
      if (carve == Carve::Refused) return nullptr;
      // Neither way could: the summary takes the room the arena has now.
      arenaSummaries[at].room = ArenaRoom(arena, IndexOfNumber(at));
    }
    if (arenaSummaries[at].next == 0) return CarveFromNewArena(size, block, number);
  }
}

void* Allocate(uint32_t size, uint8_t clear, void** variable, void* entryFrame) {
  if (!heapLockHook()) {
    RaiseAtCaller(ExcepThreads, QualifierWord(ExcepNoQualifier, 0), 0, entryFrame);
    return Fail(variable);
  }
  uint32_t block = 0;
  uint32_t number = 0;
  HeapArena* arena = TakeBlock(size, &block, &number);
  if (arena == nullptr) {
    heapUnlockHook();
    RaiseAtCaller(ExcepAllocationFailure, QualifierWord(ExcepNoQualifier, 0), 0, entryFrame);
    return Fail(variable);
  }
  ShowHeapBlock(arena, block, size);
  void* address = ArenaBase(arena) + block;
  if (clear & 1) std::memset(address, 0, size);
  heapUnlockHook();
  StoreVariable(variable, address);
  return address;
}

// The refusal of a size: ExcepAllocationFailure with the size as information.
void* Refuse(int32_t size, void** variable, void* entryFrame) {
  RaiseAtCaller(ExcepAllocationFailure, QualifierWord(ExcepNoQualifier, 0), size, entryFrame);
  return Fail(variable);
}

void* AllocateChecked(int32_t size, uint8_t clear, void** variable, void* entryFrame) {
  uint32_t normalized = NormalizeHeapSize(size);
  if (normalized == 0) return Refuse(size, variable, entryFrame);
  return Allocate(normalized, clear, variable, entryFrame);
}

}  // namespace

void* HeapAllocate(int32_t size, uint8_t clear, void** variable) {
  return AllocateChecked(size, clear, variable, __builtin_frame_address(0));
}

void* HeapAllocateStrict(int32_t size, uint8_t clear, void** variable) {
  if (size < 0) return Refuse(size, variable, __builtin_frame_address(0));
  return AllocateChecked(size, clear, variable, __builtin_frame_address(0));
}

void* HeapAllocateExact(uint32_t size, uint8_t clear, void** variable) {
  // A size that no arena can hold would only create arena after arena.
  uint32_t normalized = NormalizeExactHeapSize(size);
  if (normalized == 0) return Refuse(static_cast<int32_t>(size), variable, __builtin_frame_address(0));
  return Allocate(normalized, clear, variable, __builtin_frame_address(0));
}

}  // namespace rt
