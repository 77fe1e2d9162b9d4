// What AddressSanitizer may touch in an arena.  In the sanitizer build every
// committed byte that the heap has not handed out is poisoned: the free
// blocks whole (the heap reaches their nodes through unchecked accesses)
// and the committed part above `top`.  A block is opened exactly while it is
// handed out.  In other builds these do nothing.
//
// Blocks are 4-byte aligned, the shadow describes 8-byte granules, and a
// granule can only say that its first k bytes are open.  So each granule
// follows its two halves: open whole when its upper half is handed out, open
// in its lower half when only that is, poisoned when neither is.  The one
// blind spot: when a handed-out block starts in the middle of a granule, the
// four bytes below it stay open even when they are free.
#pragma once

#include <cstdint>

#include "memory/heap_arena.h"
#include "platform/sanitizer_hooks.h"

namespace rt {

// A new arena: its header open, the rest of its first page poisoned.
inline void HideNewArena(HeapArena* arena, uint32_t committed) {
  SanitizerUnpoison(arena, kArenaHeaderSize);
  SanitizerPoison(ArenaBase(arena) + kArenaHeaderSize, committed - kArenaHeaderSize);
}

// Pages just committed above `top`: nothing in them is handed out.
inline void HideCommittedBytes(HeapArena* arena, uint32_t from, uint32_t to) {
  SanitizerPoison(ArenaBase(arena) + from, to - from);
}

// A block handed out, from the free list or carved.  Opening its first
// granule opens the free half below a block that starts mid-granule; at its
// end the shadow opens exactly its own bytes.
inline void ShowHeapBlock(HeapArena* arena, uint32_t block, uint32_t size) {
  SanitizerUnpoison(ArenaBase(arena) + block, size);
}

// A block released.  A shared granule at its end stays open when the block
// above is handed out.  A shared granule at its start stays open in its
// lower half when the block below is handed out; when that half is free
// (`mergedBelow`), the whole granule is poisoned.
inline void HideReleasedBlock(HeapArena* arena, uint32_t block, uint32_t size, bool mergedBelow) {
  uint32_t from = mergedBelow ? block & ~7u : block;
  SanitizerPoison(ArenaBase(arena) + from, block + size - from);
}

}  // namespace rt
