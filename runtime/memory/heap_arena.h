// The layout of an arena and of its free list.  An arena is 16 MB of address
// space; its first 32 bytes are the header.  Every position inside an arena
// (the header's marks, the rover and the links of the free list) is a 32-bit
// offset from the arena's start.  A free-list node is the first 8 bytes of a
// free block: the offset of the next node, then the block's size.  The list
// is circular through the sentinel node in the header.
#pragma once

#include <cstdint>

#include "platform/sanitizer_hooks.h"

namespace rt {

inline constexpr uint32_t kArenaSize = 0x1000000;
inline constexpr uint32_t kArenaHeaderSize = 0x20;
inline constexpr uint32_t kSentinel = 0x18;  // offset of the sentinel node
inline constexpr uint32_t kMaxArenas = 1024;

struct HeapArena {
  uint32_t end;         // kArenaSize: nothing is handed out beyond it
  uint32_t commitMark;  // end of the committed part, a page boundary
  uint32_t top;         // end of the carved part
  uint32_t freeBytes;   // total size of the free list's blocks
  uint32_t rover;       // the node after which the next search starts
  uint32_t next;        // creation number of the next arena, 0 for none
  uint32_t sentinelNext;
  uint32_t sentinelSize;  // always 0
};
static_assert(sizeof(HeapArena) == kArenaHeaderSize);
static_assert(__builtin_offsetof(HeapArena, sentinelNext) == kSentinel);

// The first arena, or null before one exists.
extern HeapArena* heapFirstArena;

[[gnu::always_inline]] inline char* ArenaBase(HeapArena* arena) { return reinterpret_cast<char*>(arena); }
[[gnu::always_inline]] inline const char* ArenaBase(const HeapArena* arena) {
  return reinterpret_cast<const char*>(arena);
}

// Free-list nodes lie at 4-byte boundaries: they are read and written
// bytewise.  The sanitizer build poisons free blocks whole, nodes included,
// so the heap's own accesses to them are left unchecked there.
RT_UNCHECKED_ACCESS inline uint32_t LoadArenaWord(const HeapArena* arena, uint32_t offset) {
  uint32_t value;
  __builtin_memcpy(&value, ArenaBase(arena) + offset, sizeof value);
  return value;
}
RT_UNCHECKED_ACCESS inline void StoreArenaWord(HeapArena* arena, uint32_t offset, uint32_t value) {
  __builtin_memcpy(ArenaBase(arena) + offset, &value, sizeof value);
}
[[gnu::always_inline]] inline uint32_t NodeNext(const HeapArena* arena, uint32_t node) {
  return LoadArenaWord(arena, node);
}
[[gnu::always_inline]] inline uint32_t NodeSize(const HeapArena* arena, uint32_t node) {
  return LoadArenaWord(arena, node + 4);
}
[[gnu::always_inline]] inline void SetNodeNext(HeapArena* arena, uint32_t node, uint32_t next) {
  StoreArenaWord(arena, node, next);
}
[[gnu::always_inline]] inline void SetNodeSize(HeapArena* arena, uint32_t node, uint32_t size) {
  StoreArenaWord(arena, node + 4, size);
}

struct ArenaIndex;

// The index of the free blocks of `arena` (see heap_index.h), or of the
// arena with creation number `number`.
ArenaIndex* IndexOf(const HeapArena* arena);
ArenaIndex* IndexOfNumber(uint32_t number);

// The creation number of heapFirstArena.
uint32_t FirstArenaNumber();

// The arena created after `arena`, or null.
HeapArena* NextArena(const HeapArena* arena);

// Per arena, by creation number, what an allocation's walk over the arenas
// needs, kept beside the arenas so that it passes over an arena that cannot
// hold a block without touching the arena or its index: at least the
// larger of its largest free block and the room above its top (no block
// larger than that fits), and the number of the arena linked after it (0
// for none).  An allocation leaves the room as it was, an upper bound;
// a release, and a walk that tried the arena in vain, make it exact.
struct ArenaSummary {
  uint32_t room;
  uint32_t next;
};
extern ArenaSummary arenaSummaries[kMaxArenas];

// The arena with creation number `number`.
HeapArena* ArenaOfNumber(uint32_t number);

// The arena whose used part (from its first block up to `top`) holds
// `address`, or null, whatever the order of the arenas' addresses: found
// by the 16 MB unit of the address space that the address lies in.
// With `number`, its creation number is stored there.
HeapArena* ArenaHolding(const void* address, uint32_t* number = nullptr);

// An initialised arena that is not linked yet: the one that ReturnNewArena
// gave back, else a new one, reserved (or taken from the reservation whose
// first page the system refused before) with its first page committed.
// Null when the system refuses the reservation or the first page; a
// refused first page keeps its reservation for the next arena, so that
// refusals leave no address space behind.  Its creation number is stored
// in *number.
HeapArena* NewArena(uint32_t* number);

// Links the new arena `number` after the last one, or makes it the first.
void LinkArena(HeapArena* arena, uint32_t number);

// Takes back a new arena that was never linked, untouched but for its
// commitment: the next NewArena returns it.
void ReturnNewArena(HeapArena* arena, uint32_t number);

// Commits `count` more bytes (rounded up to pages, never beyond the arena's
// end) from the commit mark, with the index's pages that cover them; false
// when the system refuses.
bool CommitArenaBytes(HeapArena* arena, uint32_t count);

}  // namespace rt
