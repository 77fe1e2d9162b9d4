// The index of an arena's free blocks, kept outside the arena so that the
// arena's layout stays as it is.  It answers the questions that would
// otherwise walk the address-ordered free list: the free block below an
// offset (a release's lower neighbour, the node before a block taken whole,
// the block that may hold an address) and the first block at or after an
// offset that next fit would take.
//
// A bit per 4-byte position says where a free block starts: 2^22 positions
// in 65,536 words, with three levels of summary bits above them (a bit per
// word that is not zero).  Beside the words, a bound per word on the size
// of the free blocks that start in it, and the largest bound of each 64
// words and of each 4,096.  A word's bound rises with its blocks, is 0 when
// it has none, and is made exact by a search that reads all its blocks; a
// block that shrinks or leaves a word with others costs nothing.  The
// search looks only at the parts that hold blocks and whose bound is large
// enough.  The sizes themselves stay in the nodes.
//
// The words and their bounds (12 bytes per 256 of the arena, 4.7 %,
// rounded up to pages) are committed as the arena is; the summaries (16 KB)
// when the index is made.  Indexes are carved from reservations shared by
// 20 arenas.
#pragma once

#include <cstdint>

#include "memory/heap_arena.h"

namespace rt {

inline constexpr uint32_t kIndexPositions = kArenaSize / 4;
inline constexpr uint32_t kIndexWords = kIndexPositions / 64;  // 65,536
inline constexpr uint32_t kIndexGroups = kIndexWords / 64;     // 1,024
inline constexpr uint32_t kIndexSupers = kIndexGroups / 64;    // 16
inline constexpr uint32_t kNoPosition = 0xFFFFFFFF;

struct ArenaIndex {
  uint64_t top;                   // bit s: supers[s] is not zero
  uint64_t supers[kIndexSupers];  // bit g: groups[g] is not zero
  uint64_t groups[kIndexGroups];  // bit w: words[w] is not zero
  uint32_t superLargest[kIndexSupers];
  uint32_t groupLargest[kIndexGroups];
  uint32_t wordsCommitted;    // bytes of `words` committed
  uint32_t largestCommitted;  // bytes of `largest` committed
  uint64_t* words;            // bit p % 64 of word p / 64: a free block starts at offset 4p
  uint32_t* largest;          // per word: a bound on the sizes of its blocks, 0 for none
};

// Makes the index of arena number `number` for the first `committed` bytes
// of the arena; null when the system refuses the reservation or the pages.
ArenaIndex* MakeArenaIndex(uint32_t number, uint32_t committed);

// Commits the index's pages for the first `committed` bytes of its arena;
// false when the system refuses.
bool CoverArenaBytes(ArenaIndex* index, uint32_t committed);

// The free block of `size` bytes starting at `offset` enters the index, or
// leaves it.
void IndexFreeBlock(ArenaIndex* index, uint32_t offset, uint32_t size);
void UnindexFreeBlock(ArenaIndex* index, uint32_t offset);

// The free block starting at `offset` has grown to `size` bytes.  A block
// that shrinks needs nothing: the sizes kept per word are bounds.
void GrowFreeBlock(ArenaIndex* index, uint32_t offset, uint32_t size);

// The offset of the last free block that starts below `offset`, or the
// sentinel; `offset` at most the arena's size.
uint32_t FreeBlockBelow(const ArenaIndex* index, uint32_t offset);

// The offset of the first free block that starts at or after `offset` and
// can give `size` bytes (its size equal to `size` or at least 8 bytes
// larger), or kNoPosition.  The bounds of the words it looks at whole and
// finds nothing in are made exact.
uint32_t FirstFittingBlock(ArenaIndex* index, const HeapArena* arena, uint32_t offset, uint32_t size);

}  // namespace rt
