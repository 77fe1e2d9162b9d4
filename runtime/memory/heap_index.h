// The index of an arena's free blocks, kept outside the arena so that the
// arena's layout stays as it is.  It answers the questions that would
// otherwise walk the address-ordered free list: the free blocks on either
// side of an offset (a release's neighbours, the node before a block taken
// whole), the size of a free block, and the first block at or after an
// offset that next fit would take.
//
// Positions: a bit per 4-byte position says where a free block starts, 2^22
// positions in 65,536 words, with three levels of summary bits above them
// (a bit per word that is not zero).
//
// Sizes: per 64-byte segment the exact size of its largest free block, in
// units of 4 bytes up to kSegmentSaturated (a block of 128 KB or more counts
// as that), and the largest of each 16 segments, each 256, each 4,096, each
// 65,536 and of the arena.  Two free blocks never touch and a block is at
// least 8 bytes, so a segment holds at most four starts; mostly one, whose
// size the index then gives without reading its node.  When a segment's
// largest block shrinks or leaves, the nodes of the others are read: they
// lie in the same 64 bytes.
//
// The words and the segment sizes (16 bytes per 256 of the arena, 6.25 %,
// rounded up to pages) are committed as the arena is; the summaries (about
// 44 KB) when the index is made.  Indexes are carved from reservations of
// 16 MB, each shared by 15 arenas.
#pragma once

#include <cstdint>

#include "memory/heap_arena.h"

namespace rt {

inline constexpr uint32_t kIndexPositions = kArenaSize / 4;
inline constexpr uint32_t kIndexWords = kIndexPositions / 64;  // 65,536
inline constexpr uint32_t kIndexGroups = kIndexWords / 64;     // 1,024
inline constexpr uint32_t kIndexSupers = kIndexGroups / 64;    // 16
inline constexpr uint32_t kSegmentBytes = 64;
inline constexpr uint32_t kIndexSegments = kArenaSize / kSegmentBytes;  // 262,144
inline constexpr int kSizeLevels = 5;  // segments, then per 1 KB, 16 KB, 256 KB and 4 MB
inline constexpr uint32_t kIndexSizeEntries = kIndexSegments / 16 + kIndexSegments / 256 + kIndexSegments / 4096 + 16;
inline constexpr uint16_t kSegmentSaturated = 0x7FFF;
inline constexpr uint32_t kNoPosition = 0xFFFFFFFF;

struct ArenaIndex {
  uint64_t top;                   // bit s: supers[s] is not zero
  uint64_t supers[kIndexSupers];  // bit g: groups[g] is not zero
  uint64_t groups[kIndexGroups];  // bit w: words[w] is not zero
  uint16_t sizeLevels[kIndexSizeEntries];     // the size levels above the segments, in units
  uint16_t largest;                  // the arena's largest free block, in units
  uint32_t beyond;                   // one past the highest position that holds a block, 0 for none
  uint32_t wordsCommitted;           // bytes of `words` committed
  uint32_t segmentsCommitted;        // bytes of `segmentLargest` committed
  uint64_t* words;                   // bit p % 64 of word p / 64: a free block starts at offset 4p
  uint16_t* segmentLargest;          // per segment: its largest free block in units, 0 for none
  uint64_t* bitLevels[4];            // words, groups, supers, &top
  uint16_t* sizeLevel[kSizeLevels + 1];  // segmentLargest, the levels in sizeLevels, &largest
};

// Makes the index of arena number `number` for the first `committed` bytes
// of the arena; null when the system refuses the reservation or the pages.
ArenaIndex* MakeArenaIndex(uint32_t number, uint32_t committed);

// Commits the index's pages for the first `committed` bytes of its arena;
// false when the system refuses.
bool CoverArenaBytes(ArenaIndex* index, uint32_t committed);

// The free block of `size` bytes starting at `offset` enters the index, or
// leaves it.  A block leaves after its node, and its neighbours' nodes in
// its segment, say what the list holds.
void IndexFreeBlock(ArenaIndex* index, uint32_t offset, uint32_t size);
void UnindexFreeBlock(ArenaIndex* index, const HeapArena* arena, uint32_t offset, uint32_t size);

// The free block starting at `offset` went from `before` to `size` bytes;
// its node already holds the new size.
void ResizeFreeBlock(ArenaIndex* index, const HeapArena* arena, uint32_t offset, uint32_t before, uint32_t size);

// The size of the free block starting at `offset` when the index knows it
// (its segment holds it alone), else 0.
uint32_t IndexedBlockSize(const ArenaIndex* index, uint32_t offset);

// The size of the free block starting at `offset`: from the index when it
// knows it, else from its node.
inline uint32_t FreeBlockSize(const ArenaIndex* index, const HeapArena* arena, uint32_t offset) {
  uint32_t size = IndexedBlockSize(index, offset);
  return size != 0 ? size : NodeSize(arena, offset);
}

// The room of an arena for its summary: the larger of its largest free
// block (a saturated size counts as the whole arena) and the room above
// its top.
inline uint32_t ArenaRoom(const HeapArena* arena, const ArenaIndex* index) {
  uint32_t largest = index->largest == kSegmentSaturated ? kArenaSize : uint32_t{index->largest} * 4;
  uint32_t above = arena->end - arena->top;
  return largest > above ? largest : above;
}

// The offset of the last free block that starts below `offset`, or the
// sentinel; `offset` at most the arena's size.
uint32_t FreeBlockBelow(const ArenaIndex* index, uint32_t offset);

// The offset of the first free block that starts at or after `offset`, or
// the sentinel.
uint32_t FreeBlockFrom(const ArenaIndex* index, uint32_t offset);

// Both at once: *below as FreeBlockBelow, *from as FreeBlockFrom.
void FreeBlocksAround(const ArenaIndex* index, uint32_t offset, uint32_t* below, uint32_t* from);

// The neighbours of the free block at `offset` at once: *below as
// FreeBlockBelow(offset), *after as FreeBlockFrom(offset + 4).
void FreeBlocksBeside(const ArenaIndex* index, uint32_t offset, uint32_t* below, uint32_t* after);

// The offset of the first free block that starts at or after `offset` and
// can give `size` bytes (its size equal to `size` or at least 8 bytes
// larger), or kNoPosition; its size in *blockSize.
uint32_t FirstFittingBlock(const ArenaIndex* index, const HeapArena* arena, uint32_t offset, uint32_t size,
                           uint32_t* blockSize);

}  // namespace rt
