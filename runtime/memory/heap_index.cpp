// The free-block index of an arena: positions of free-block starts in a
// bitmap with summary levels, and the exact largest free block per segment,
// page, span and arena.  Every read of `words` and `segmentLargest` is of an
// entry that holds a block or that covers an offset below `top`, so only the
// pages that cover the arena's committed part are ever touched.

#include "memory/heap_index.h"

#include "memory/heap.h"
#include "platform/os_services.h"

namespace rt {

namespace {

constexpr uint32_t kFixedBytes = (sizeof(ArenaIndex) + kPageSize - 1) & ~(kPageSize - 1);
constexpr uint32_t kWordBytes = kIndexWords * sizeof(uint64_t);
constexpr uint32_t kSegmentTableBytes = kIndexSegments * sizeof(uint16_t);
constexpr uint32_t kSlotBytes = kFixedBytes + kWordBytes + kSegmentTableBytes;
constexpr uint32_t kSlotsPerReservation = kArenaSize / kSlotBytes;  // a reservation stays within 16 MB
constexpr uint32_t kReservations = (kMaxArenas + kSlotsPerReservation - 1) / kSlotsPerReservation;
constexpr uint32_t kIndexCommitFlags = PAG_COMMIT | PAG_DEFAULT;
static_assert(kSlotsPerReservation == 15);

char* reservations[kReservations];

constexpr uint64_t Bit(uint32_t position) { return uint64_t{1} << (position % 64); }

uint32_t RoundToPages(uint64_t bytes) {
  return static_cast<uint32_t>((bytes + kPageSize - 1) & ~uint64_t{kPageSize - 1});
}

// Commits the part from *committed up to `to` bytes from `base`.
bool CommitPart(void* base, uint32_t* committed, uint32_t to) {
  if (to <= *committed) return true;
  if (DosSetMem(static_cast<char*>(base) + *committed, to - *committed, kIndexCommitFlags) != NO_ERROR)
    return false;
  *committed = to;
  return true;
}

// ---- Positions ----

// The bit levels from the positions up: level k has kIndexPositions >> 6k
// bits, and a bit of level k + 1 says that a word of level k is not zero.
uint64_t* Level(ArenaIndex* index, int k) {
  switch (k) {
    case 0:
      return index->words;
    case 1:
      return index->groups;
    case 2:
      return index->supers;
    default:
      return &index->top;
  }
}
const uint64_t* Level(const ArenaIndex* index, int k) { return Level(const_cast<ArenaIndex*>(index), k); }

void SetPosition(ArenaIndex* index, uint32_t position) {
  for (int k = 0; k < 4; ++k, position /= 64) {
    uint64_t& word = Level(index, k)[position / 64];
    bool wasEmpty = word == 0;
    word |= Bit(position);
    if (!wasEmpty) return;
  }
}

void ClearPosition(ArenaIndex* index, uint32_t position) {
  for (int k = 0; k < 4; ++k, position /= 64) {
    uint64_t& word = Level(index, k)[position / 64];
    word &= ~Bit(position);
    if (word != 0) return;
  }
}

// The last set bit of level k below bit `before`, or kNoPosition.  Word
// before / 64 is read only when it holds bits below `before`.
uint32_t LastSetBelow(const ArenaIndex* index, int k, uint32_t before) {
  const uint64_t* level = Level(index, k);
  if (before % 64 != 0) {
    uint64_t below = level[before / 64] & (Bit(before) - 1);
    if (below != 0) return (before & ~63u) + 63 - static_cast<uint32_t>(__builtin_clzll(below));
  }
  if (k == 3) return kNoPosition;
  uint32_t word = LastSetBelow(index, k + 1, before / 64);
  if (word == kNoPosition) return kNoPosition;
  return word * 64 + 63 - static_cast<uint32_t>(__builtin_clzll(level[word]));
}

// The first set bit of level k at or after bit `from`, or kNoPosition.
uint32_t FirstSetFrom(const ArenaIndex* index, int k, uint32_t from) {
  if (from >= kIndexPositions >> (6 * k)) return kNoPosition;
  const uint64_t* level = Level(index, k);
  uint64_t above = level[from / 64] & ~(Bit(from) - 1);
  if (above != 0) return (from & ~63u) + static_cast<uint32_t>(__builtin_ctzll(above));
  if (k == 3) return kNoPosition;
  uint32_t word = FirstSetFrom(index, k + 1, from / 64 + 1);
  if (word == kNoPosition) return kNoPosition;
  return word * 64 + static_cast<uint32_t>(__builtin_ctzll(level[word]));
}

// The 16 position bits of a segment.
uint32_t SegmentBits(const ArenaIndex* index, uint32_t segment) {
  return static_cast<uint32_t>(index->words[segment / 4] >> (segment % 4 * 16)) & 0xFFFF;
}

// ---- Sizes ----

// A size in the units of the size levels.
uint16_t Units(uint32_t size) {
  return size / 4 >= kSegmentSaturated ? kSegmentSaturated : static_cast<uint16_t>(size / 4);
}

bool Fits(uint32_t blockSize, uint32_t size) {
  return blockSize == size || blockSize >= size + kHeapSmallestBlock;
}

// The size levels from the segments up: level k has kIndexSegments >> 4k
// entries (the fourth level's 4 are followed by 12 that stay 0), each the
// largest of its 16 children; the top level is the arena's largest.
const uint16_t* SizeLevel(const ArenaIndex* index, int k) {
  static constexpr uint32_t kStart[kSizeLevels - 1] = {0, kIndexSegments / 16, kIndexSegments / 16 + kIndexSegments / 256,
                                                       kIndexSegments / 16 + kIndexSegments / 256 + kIndexSegments / 4096};
  if (k == 0) return index->segmentLargest;
  if (k == kSizeLevels) return &index->largest;
  return index->sizeLevels + kStart[k - 1];
}
uint16_t* SizeLevel(ArenaIndex* index, int k) {
  return const_cast<uint16_t*>(SizeLevel(static_cast<const ArenaIndex*>(index), k));
}

constexpr uint32_t LevelEntries(int k) { return kIndexSegments >> (4 * k); }

// The first of the 16 entries at `values` from entry `from` on that is at
// least `units`, or 16.  Four entries at a time: every entry is below
// 0x8000, so its lane of (entry | 0x8000) - units keeps bit 15 exactly when
// the entry is at least `units`, and no lane borrows from the next.
uint32_t FirstAtLeastOf16(const uint16_t* values, uint32_t from, uint16_t units) {
  constexpr uint64_t kHigh = 0x8000800080008000;
  const uint64_t wanted = units * uint64_t{0x0001000100010001};
  uint64_t skip = ~uint64_t{0} << (from % 4 * 16);
  for (uint32_t k = from / 4; k < 4; ++k) {
    uint64_t lanes;
    __builtin_memcpy(&lanes, values + k * 4, sizeof lanes);
    uint64_t hits = ((lanes | kHigh) - wanted) & kHigh & skip;
    if (hits != 0) return k * 4 + static_cast<uint32_t>(__builtin_ctzll(hits)) / 16;
    skip = ~uint64_t{0};
  }
  return 16;
}

// The first segment at or after `segment` whose largest block is at least
// `units`, or kNoPosition: up the levels until an entry to the right is
// large enough, then down through the first large enough child.  The
// children of an entry below `units` are not read (those of the arena's
// uncommitted part are all 0).
uint32_t FirstSegmentAtLeast(const ArenaIndex* index, uint32_t segment, uint16_t units) {
  uint32_t entry = segment;
  int k = 0;
  for (;; entry = entry / 16 + 1, ++k) {
    if (k == kSizeLevels) return kNoPosition;
    if (entry >= LevelEntries(k) || SizeLevel(index, k + 1)[entry / 16] < units) continue;
    uint32_t base = entry & ~15u;
    uint32_t hit = FirstAtLeastOf16(SizeLevel(index, k) + base, entry % 16, units);
    if (hit < 16) {
      entry = base + hit;
      break;
    }
  }
  for (; k > 0; --k) entry = entry * 16 + FirstAtLeastOf16(SizeLevel(index, k - 1) + entry * 16, 0, units);
  return entry;
}

// Per 16-bit lane, the larger of two words of four entries below 0x8000:
// bit 15 of a lane of (a | 0x8000) - b says whether a's entry is at least
// b's, and no lane borrows from the next.
uint64_t LaneMax(uint64_t a, uint64_t b) {
  constexpr uint64_t kHigh = 0x8000800080008000;
  uint64_t aLarger = ((((a | kHigh) - b) & kHigh) >> 15) * 0xFFFF;
  return (a & aLarger) | (b & ~aLarger);
}

// The largest of the 16 entries at `values` but entry `skip`.
uint16_t LargestOf16Except(const uint16_t* values, uint32_t skip) {
  uint64_t lanes[4];
  __builtin_memcpy(lanes, values, sizeof lanes);
  lanes[skip / 4] &= ~(uint64_t{0xFFFF} << (skip % 4 * 16));
  uint64_t largest = LaneMax(LaneMax(lanes[0], lanes[1]), LaneMax(lanes[2], lanes[3]));
  largest = LaneMax(largest, largest >> 32);
  largest = LaneMax(largest, largest >> 16);
  return static_cast<uint16_t>(largest);
}

// The largest block of `segment` becomes `units`: each level above takes a
// larger value, or is recomputed from its 16 children when it lost its
// largest.  A child's new value is stored after its parent has read the
// children: a read of a value just stored would wait for the store.
void SetSegment(ArenaIndex* index, uint32_t segment, uint16_t units) {
  uint16_t* child = index->segmentLargest + segment;
  uint16_t before = *child;
  if (units == before) return;
  uint32_t entry = segment;
  for (int k = 1; k <= kSizeLevels; ++k) {
    uint32_t parent = entry / 16;
    uint16_t* above = SizeLevel(index, k) + parent;
    uint16_t was = *above;
    uint16_t now = was;
    if (units > was) {
      now = units;
    } else if (before == was) {
      uint16_t others = LargestOf16Except(child - entry % 16, entry % 16);
      now = others > units ? others : units;
    }
    *child = units;
    if (now == was) return;
    child = above;
    before = was;
    units = now;
    entry = parent;
  }
  *child = units;
}

// The largest block of a segment from the nodes of its blocks.
uint16_t LargestInSegment(const ArenaIndex* index, const HeapArena* arena, uint32_t segment) {
  uint32_t largest = 0;
  for (uint32_t bits = SegmentBits(index, segment); bits != 0; bits &= bits - 1) {
    uint32_t size = NodeSize(arena, segment * kSegmentBytes + static_cast<uint32_t>(__builtin_ctz(bits)) * 4);
    if (size > largest) largest = size;
  }
  return Units(largest);
}

// A block of the segment went from `before` units to fewer, or left it.
void ShrinkSegment(ArenaIndex* index, const HeapArena* arena, uint32_t segment, uint16_t before, uint16_t now) {
  uint32_t bits = SegmentBits(index, segment);
  if (bits == 0)
    SetSegment(index, segment, 0);
  else if ((bits & (bits - 1)) == 0 && now != 0)
    SetSegment(index, segment, now);
  else if (before == index->segmentLargest[segment])
    SetSegment(index, segment, LargestInSegment(index, arena, segment));
}

// The first block of the segment at or after its position `from` (0..15)
// that can give `size` bytes, read from the nodes, or kNoPosition.
uint32_t FittingInSegment(const ArenaIndex* index, const HeapArena* arena, uint32_t segment, uint32_t from,
                          uint32_t size) {
  for (uint32_t bits = SegmentBits(index, segment) & (~0u << from); bits != 0; bits &= bits - 1) {
    uint32_t start = segment * kSegmentBytes + static_cast<uint32_t>(__builtin_ctz(bits)) * 4;
    if (Fits(NodeSize(arena, start), size)) return start;
  }
  return kNoPosition;
}

}  // namespace

ArenaIndex* MakeArenaIndex(uint32_t number, uint32_t committed) {
  char*& reservation = reservations[number / kSlotsPerReservation];
  if (reservation == nullptr) {
    void* base = nullptr;
    if (DosAllocMem(&base, kSlotBytes * kSlotsPerReservation, PAG_READ | PAG_WRITE) != NO_ERROR)
      return nullptr;
    reservation = static_cast<char*>(base);
  }
  char* slot = reservation + (number % kSlotsPerReservation) * kSlotBytes;
  // A slot whose arena was refused keeps what it committed, and nothing else.
  if (DosSetMem(slot, kFixedBytes, kIndexCommitFlags) != NO_ERROR) return nullptr;
  auto* index = reinterpret_cast<ArenaIndex*>(slot);
  index->words = reinterpret_cast<uint64_t*>(slot + kFixedBytes);
  index->segmentLargest = reinterpret_cast<uint16_t*>(slot + kFixedBytes + kWordBytes);
  return CoverArenaBytes(index, committed) ? index : nullptr;
}

bool CoverArenaBytes(ArenaIndex* index, uint32_t committed) {
  uint64_t words = (uint64_t{committed} + 255) / 256;
  uint64_t segments = (uint64_t{committed} + kSegmentBytes - 1) / kSegmentBytes;
  return CommitPart(index->words, &index->wordsCommitted, RoundToPages(words * sizeof(uint64_t))) &&
         CommitPart(index->segmentLargest, &index->segmentsCommitted, RoundToPages(segments * sizeof(uint16_t)));
}

void IndexFreeBlock(ArenaIndex* index, uint32_t offset, uint32_t size) {
  SetPosition(index, offset / 4);
  uint32_t segment = offset / kSegmentBytes;
  uint16_t units = Units(size);
  if (units > index->segmentLargest[segment]) SetSegment(index, segment, units);
}

void UnindexFreeBlock(ArenaIndex* index, const HeapArena* arena, uint32_t offset, uint32_t size) {
  ClearPosition(index, offset / 4);
  ShrinkSegment(index, arena, offset / kSegmentBytes, Units(size), 0);
}

void ResizeFreeBlock(ArenaIndex* index, const HeapArena* arena, uint32_t offset, uint32_t before, uint32_t size) {
  uint32_t segment = offset / kSegmentBytes;
  uint16_t units = Units(size);
  if (size > before) {
    if (units > index->segmentLargest[segment]) SetSegment(index, segment, units);
  } else if (size < before) {
    ShrinkSegment(index, arena, segment, Units(before), units);
  }
}

uint32_t FreeBlockSize(const ArenaIndex* index, const HeapArena* arena, uint32_t offset) {
  uint32_t segment = offset / kSegmentBytes;
  uint32_t bits = SegmentBits(index, segment);
  uint16_t units = index->segmentLargest[segment];
  if ((bits & (bits - 1)) == 0 && units != kSegmentSaturated) return uint32_t{units} * 4;
  return NodeSize(arena, offset);
}

uint32_t FreeBlockBelow(const ArenaIndex* index, uint32_t offset) {
  uint32_t position = LastSetBelow(index, 0, offset / 4);
  return position == kNoPosition ? kSentinel : position * 4;
}

uint32_t FreeBlockFrom(const ArenaIndex* index, uint32_t offset) {
  uint32_t position = FirstSetFrom(index, 0, (offset + 3) / 4);
  return position == kNoPosition ? kSentinel : position * 4;
}

uint32_t FirstFittingBlock(const ArenaIndex* index, const HeapArena* arena, uint32_t offset, uint32_t size) {
  uint16_t units = Units(size);
  if (offset >= kArenaSize || index->largest < units) return kNoPosition;
  uint32_t segment = offset / kSegmentBytes;
  // The segment of `offset` counts only from `offset` on.
  if (offset % kSegmentBytes != 0) {
    uint32_t start = FittingInSegment(index, arena, segment, offset % kSegmentBytes / 4, size);
    if (start != kNoPosition) return start;
    ++segment;
  }
  for (;; ++segment) {
    segment = FirstSegmentAtLeast(index, segment, units);
    if (segment == kNoPosition) return kNoPosition;
    uint32_t bits = SegmentBits(index, segment);
    uint16_t largest = index->segmentLargest[segment];
    // A segment with one block and an exact size needs no node read.
    if ((bits & (bits - 1)) == 0 && largest != kSegmentSaturated) {
      if (Fits(uint32_t{largest} * 4, size))
        return segment * kSegmentBytes + static_cast<uint32_t>(__builtin_ctz(bits)) * 4;
      continue;
    }
    uint32_t start = FittingInSegment(index, arena, segment, 0, size);
    if (start != kNoPosition) return start;
  }
}

}  // namespace rt
