// The free-block index of an arena: positions of free-block starts in a
// bitmap with summary levels, and the exact largest free block per 64-byte
// segment, per 16, 256, 4,096 and 65,536 segments and per arena.  Every
// read of `words` and `segmentLargest` is of an entry that holds a block or
// that covers an offset below `top`, so only the pages that cover the
// arena's committed part are ever touched.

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
uint64_t* Level(ArenaIndex* index, int k) { return index->bitLevels[k]; }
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

// The last set bit of level k below bit `before`, or kNoPosition: up the
// levels until a word holds a set bit below, then down through the last
// set bits.  Word before / 64 is read only when it holds bits below
// `before`.
uint32_t LastSetBelow(const ArenaIndex* index, int k, uint32_t before) {
  int level = k;
  for (;; before /= 64, ++level) {
    if (before % 64 != 0) {
      uint64_t below = Level(index, level)[before / 64] & (Bit(before) - 1);
      if (below != 0) {
        before = (before & ~63u) + 63 - static_cast<uint32_t>(__builtin_clzll(below));
        break;
      }
    }
    if (level == 3) return kNoPosition;
  }
  for (; level > k; --level)
    before = before * 64 + 63 - static_cast<uint32_t>(__builtin_clzll(Level(index, level - 1)[before]));
  return before;
}

// The first set bit of level k at or after bit `from`, or kNoPosition.
uint32_t FirstSetFrom(const ArenaIndex* index, int k, uint32_t from) {
  int level = k;
  for (;; from = from / 64 + 1, ++level) {
    if (level == 4 || from >= kIndexPositions >> (6 * level)) return kNoPosition;
    uint64_t above = Level(index, level)[from / 64] & ~(Bit(from) - 1);
    if (above != 0) {
      from = (from & ~63u) + static_cast<uint32_t>(__builtin_ctzll(above));
      break;
    }
  }
  for (; level > k; --level)
    from = from * 64 + static_cast<uint32_t>(__builtin_ctzll(Level(index, level - 1)[from]));
  return from;
}

// The nearest set positions through the word of `position` and the other
// words of its group, or kNoPosition when none of them holds one (then the
// walk over the levels decides).  Only words that hold a block are read,
// and the word of `position` only when it holds bits on the side asked.
uint32_t NearestBelow(const ArenaIndex* index, uint32_t position) {
  uint32_t word = position / 64;
  if (position % 64 != 0) {
    uint64_t under = index->words[word] & (Bit(position) - 1);
    if (under != 0) return (position & ~63u) + 63 - static_cast<uint32_t>(__builtin_clzll(under));
  }
  if (word % 64 == 0) return kNoPosition;
  uint64_t words = index->groups[word / 64] & (Bit(word) - 1);
  if (words == 0) return kNoPosition;
  word = (word & ~63u) + 63 - static_cast<uint32_t>(__builtin_clzll(words));
  return word * 64 + 63 - static_cast<uint32_t>(__builtin_clzll(index->words[word]));
}

uint32_t NearestFrom(const ArenaIndex* index, uint32_t position) {
  if (position >= kIndexPositions) return kNoPosition;
  uint32_t word = position / 64;
  uint64_t over = index->words[word] & ~(Bit(position) - 1);
  if (over != 0) return (position & ~63u) + static_cast<uint32_t>(__builtin_ctzll(over));
  if (++word % 64 == 0) return kNoPosition;
  uint64_t words = index->groups[word / 64] & ~(Bit(word) - 1);
  if (words == 0) return kNoPosition;
  word = (word & ~63u) + static_cast<uint32_t>(__builtin_ctzll(words));
  return word * 64 + static_cast<uint32_t>(__builtin_ctzll(index->words[word]));
}

// The 16 position bits of a segment.
uint32_t SegmentBits(const ArenaIndex* index, uint32_t segment) {
  return static_cast<uint32_t>(index->words[segment / 4] >> (segment % 4 * 16)) & 0xFFFF;
}

// The offset of the lowest block start in `bits`, a segment's position
// bits (not zero).
uint32_t FirstStartIn(uint32_t segment, uint32_t bits) {
  return segment * kSegmentBytes + static_cast<uint32_t>(__builtin_ctz(bits)) * 4;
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
const uint16_t* SizeLevel(const ArenaIndex* index, int k) { return index->sizeLevel[k]; }
uint16_t* SizeLevel(ArenaIndex* index, int k) {
  return const_cast<uint16_t*>(SizeLevel(static_cast<const ArenaIndex*>(index), k));
}

constexpr uint32_t LevelEntries(int k) { return kIndexSegments >> (4 * k); }

// Eight entries of a size level at once.  Every entry is below 0x8000, so
// signed lanes order them as unsigned ones would.
typedef int16_t Lanes __attribute__((vector_size(16)));

void LoadLanes(const uint16_t* values, Lanes* low, Lanes* high) {
  __builtin_memcpy(low, values, sizeof *low);
  __builtin_memcpy(high, values + 8, sizeof *high);
}

Lanes LargerLanes(Lanes a, Lanes b) { return a > b ? a : b; }

// The first of the 16 entries at `values` from entry `from` on that is at
// least `units`, or 16.
uint32_t FirstAtLeastOf16(const uint16_t* values, uint32_t from, uint16_t units) {
  Lanes low, high;
  LoadLanes(values, &low, &high);
  Lanes wanted = Lanes{} + static_cast<int16_t>(units);
  Lanes hitsLow = low >= wanted, hitsHigh = high >= wanted;
  uint64_t hits[4];
  __builtin_memcpy(hits, &hitsLow, sizeof hitsLow);
  __builtin_memcpy(hits + 2, &hitsHigh, sizeof hitsHigh);
  uint32_t k = from / 4;
  uint64_t word = hits[k] & ~uint64_t{0} << (from % 4 * 16);
  while (word == 0) {
    if (++k == 4) return 16;
    word = hits[k];
  }
  return k * 4 + static_cast<uint32_t>(__builtin_ctzll(word)) / 16;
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

// The largest of the 16 entries at `values` but entry `skip`.
uint16_t LargestOf16Except(const uint16_t* values, uint32_t skip) {
  Lanes low, high;
  LoadLanes(values, &low, &high);
  const Lanes kFirst = {0, 1, 2, 3, 4, 5, 6, 7};
  Lanes skipped = Lanes{} + static_cast<int16_t>(skip);
  low &= kFirst != skipped;
  high &= kFirst + 8 != skipped;
  Lanes largest = LargerLanes(low, high);
  largest = LargerLanes(largest, __builtin_shufflevector(largest, largest, 4, 5, 6, 7, 0, 1, 2, 3));
  largest = LargerLanes(largest, __builtin_shufflevector(largest, largest, 2, 3, 0, 1, 4, 5, 6, 7));
  largest = LargerLanes(largest, __builtin_shufflevector(largest, largest, 1, 0, 2, 3, 4, 5, 6, 7));
  return static_cast<uint16_t>(largest[0]);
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

// A block of the segment now has `units`: the segment's largest grows to it.
void GrowSegment(ArenaIndex* index, uint32_t segment, uint16_t units) {
  if (units > index->segmentLargest[segment]) SetSegment(index, segment, units);
}

// The largest block of a segment from the nodes of its blocks.
uint16_t LargestInSegment(const ArenaIndex* index, const HeapArena* arena, uint32_t segment) {
  uint32_t largest = 0;
  for (uint32_t bits = SegmentBits(index, segment); bits != 0; bits &= bits - 1) {
    uint32_t size = NodeSize(arena, FirstStartIn(segment, bits));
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
// that can give `size` bytes, or kNoPosition; its size in *blockSize.  A
// segment with one block and an exact size needs no node read.
[[gnu::always_inline]] inline uint32_t FittingInSegment(const ArenaIndex* index, const HeapArena* arena,
                                                        uint32_t segment, uint32_t from, uint32_t size,
                                                        uint32_t* blockSize) {
  uint32_t all = SegmentBits(index, segment);
  uint32_t bits = all & (~0u << from);
  uint16_t largest = index->segmentLargest[segment];
  if ((all & (all - 1)) == 0 && largest != kSegmentSaturated) {
    *blockSize = uint32_t{largest} * 4;
    return bits != 0 && Fits(*blockSize, size) ? FirstStartIn(segment, bits) : kNoPosition;
  }
  for (; bits != 0; bits &= bits - 1) {
    uint32_t start = FirstStartIn(segment, bits);
    *blockSize = NodeSize(arena, start);
    if (Fits(*blockSize, size)) return start;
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
  // The first page of the words lies right above the fixed part: both are
  // committed in one call.
  if (DosSetMem(slot, kFixedBytes + kPageSize, kIndexCommitFlags) != NO_ERROR) return nullptr;
  auto* index = reinterpret_cast<ArenaIndex*>(slot);
  index->wordsCommitted = kPageSize;
  index->words = reinterpret_cast<uint64_t*>(slot + kFixedBytes);
  index->segmentLargest = reinterpret_cast<uint16_t*>(slot + kFixedBytes + kWordBytes);
  // The first free block reads and then writes the lowest entries of each
  // part: written here first, each such page is mapped writable at its first
  // touch instead of as the shared zero page and then once more.
  index->groups[0] = 0;
  index->sizeLevels[0] = 0;
  index->words[0] = 0;
  index->bitLevels[0] = index->words;
  index->bitLevels[1] = index->groups;
  index->bitLevels[2] = index->supers;
  index->bitLevels[3] = &index->top;
  index->sizeLevel[0] = index->segmentLargest;
  for (int k = 1, start = 0; k < kSizeLevels; start += static_cast<int>(kIndexSegments >> (4 * k)), ++k)
    index->sizeLevel[k] = index->sizeLevels + start;
  index->sizeLevel[kSizeLevels] = &index->largest;
  if (!CoverArenaBytes(index, committed)) return nullptr;
  if (index->segmentsCommitted != 0) index->segmentLargest[0] = 0;
  return index;
}

bool CoverArenaBytes(ArenaIndex* index, uint32_t committed) {
  uint64_t words = (uint64_t{committed} + 255) / 256;
  uint64_t segments = (uint64_t{committed} + kSegmentBytes - 1) / kSegmentBytes;
  return CommitPart(index->words, &index->wordsCommitted, RoundToPages(words * sizeof(uint64_t))) &&
         CommitPart(index->segmentLargest, &index->segmentsCommitted, RoundToPages(segments * sizeof(uint16_t)));
}

void IndexFreeBlock(ArenaIndex* index, uint32_t offset, uint32_t size) {
  SetPosition(index, offset / 4);
  if (offset / 4 >= index->beyond) index->beyond = offset / 4 + 1;
  GrowSegment(index, offset / kSegmentBytes, Units(size));
}

void UnindexFreeBlock(ArenaIndex* index, const HeapArena* arena, uint32_t offset, uint32_t size) {
  ClearPosition(index, offset / 4);
  if (offset / 4 + 1 == index->beyond) {
    uint32_t below = LastSetBelow(index, 0, offset / 4);
    index->beyond = below == kNoPosition ? 0 : below + 1;
  }
  ShrinkSegment(index, arena, offset / kSegmentBytes, Units(size), 0);
}

void ResizeFreeBlock(ArenaIndex* index, const HeapArena* arena, uint32_t offset, uint32_t before, uint32_t size) {
  uint32_t segment = offset / kSegmentBytes;
  uint16_t units = Units(size);
  if (size > before) {
    GrowSegment(index, segment, units);
  } else if (size < before) {
    ShrinkSegment(index, arena, segment, Units(before), units);
  }
}

uint32_t IndexedBlockSize(const ArenaIndex* index, uint32_t offset) {
  uint32_t segment = offset / kSegmentBytes;
  uint32_t bits = SegmentBits(index, segment);
  uint16_t units = index->segmentLargest[segment];
  return (bits & (bits - 1)) == 0 && units != kSegmentSaturated ? uint32_t{units} * 4 : 0;
}

uint32_t FreeBlockBelow(const ArenaIndex* index, uint32_t offset) {
  uint32_t position = NearestBelow(index, offset / 4);
  if (position == kNoPosition) position = LastSetBelow(index, 0, offset / 4);
  return position == kNoPosition ? kSentinel : position * 4;
}

uint32_t FreeBlockFrom(const ArenaIndex* index, uint32_t offset) {
  // Above the highest block, as at the end of the used part, nothing is read.
  if ((offset + 3) / 4 >= index->beyond) return kSentinel;
  uint32_t position = NearestFrom(index, (offset + 3) / 4);
  if (position == kNoPosition) position = FirstSetFrom(index, 0, (offset + 3) / 4);
  return position == kNoPosition ? kSentinel : position * 4;
}

namespace {

// The last free block below `offset` in *below and the first from `offset`
// + `skip` * 4 in *from, `skip` 0 or 1: from the word of position bits that
// holds `offset` when it has them, else by the full queries.
[[gnu::always_inline]] inline void NeighboursInWord(const ArenaIndex* index, uint32_t offset, uint32_t skip,
                                                    uint32_t* below, uint32_t* from) {
  uint32_t position = offset / 4;
  uint64_t word = index->words[position / 64];
  uint64_t under = word & (Bit(position) - 1);
  uint64_t over = word & ~((Bit(position) << skip) - 1);
  uint32_t base = position & ~63u;
  *below = under != 0 ? (base + 63 - static_cast<uint32_t>(__builtin_clzll(under))) * 4 : FreeBlockBelow(index, offset);
  *from = over != 0 ? (base + static_cast<uint32_t>(__builtin_ctzll(over))) * 4
                    : FreeBlockFrom(index, offset + skip * 4);
}

}  // namespace

void FreeBlocksAround(const ArenaIndex* index, uint32_t offset, uint32_t* below, uint32_t* from) {
  NeighboursInWord(index, offset, 0, below, from);
}

void FreeBlocksBeside(const ArenaIndex* index, uint32_t offset, uint32_t* below, uint32_t* after) {
  NeighboursInWord(index, offset, 1, below, after);
}

uint32_t FirstFittingBlock(const ArenaIndex* index, const HeapArena* arena, uint32_t offset, uint32_t size,
                           uint32_t* blockSize) {
  uint16_t units = Units(size);
  if (offset >= kArenaSize || index->largest < units) return kNoPosition;
  uint32_t segment = offset / kSegmentBytes;
  // The segment of `offset` counts only from `offset` on.
  if (offset % kSegmentBytes != 0) {
    uint32_t start = FittingInSegment(index, arena, segment, offset % kSegmentBytes / 4, size, blockSize);
    if (start != kNoPosition) return start;
    ++segment;
  }
  for (;; ++segment) {
    segment = FirstSegmentAtLeast(index, segment, units);
    if (segment == kNoPosition) return kNoPosition;
    uint32_t start = FittingInSegment(index, arena, segment, 0, size, blockSize);
    if (start != kNoPosition) return start;
  }
}

}  // namespace rt
