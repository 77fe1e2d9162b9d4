// The free-block index of an arena: positions of free-block starts in a
// bitmap with summary levels, a bound on the block sizes per word and the
// largest bound per 64 words and per 4,096 words.  Every read of `words`
// and `largest` is of a word that holds a block or that covers an offset
// below `top`, so only the pages that cover the arena's committed part are
// ever touched.

#include "memory/heap_index.h"

#include "memory/heap.h"
#include "platform/os_services.h"

namespace rt {

namespace {

constexpr uint32_t kFixedBytes = (sizeof(ArenaIndex) + kPageSize - 1) & ~(kPageSize - 1);
constexpr uint32_t kWordBytes = kIndexWords * sizeof(uint64_t);
constexpr uint32_t kLargestBytes = kIndexWords * sizeof(uint32_t);
constexpr uint32_t kSlotBytes = kFixedBytes + kWordBytes + kLargestBytes;
constexpr uint32_t kSlotsPerReservation = 20;  // a reservation stays within 16 MB
constexpr uint32_t kReservations = (kMaxArenas + kSlotsPerReservation - 1) / kSlotsPerReservation;
constexpr uint32_t kIndexCommitFlags = PAG_COMMIT | PAG_DEFAULT;
static_assert(uint64_t{kSlotBytes} * kSlotsPerReservation <= kArenaSize);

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

// A child of `parent` (one of `present`'s, their values at `children`) went
// from `old` to `now`: the parent takes a larger value, or is recomputed
// from the children when it lost its largest.  True when it changed.
bool Carry(uint32_t* parent, uint64_t present, const uint32_t* children, uint32_t old, uint32_t now) {
  uint32_t before = *parent;
  if (now > before) {
    *parent = now;
  } else if (old == before) {
    uint32_t largest = 0;
    for (; present != 0; present &= present - 1) {
      uint32_t value = children[__builtin_ctzll(present)];
      if (value > largest) largest = value;
    }
    *parent = largest;
  }
  return *parent != before;
}

// The bound of `word` becomes `bound`, and a change is carried up to its
// group and super.
void SetBound(ArenaIndex* index, uint32_t word, uint32_t bound) {
  uint32_t before = index->largest[word];
  if (bound == before) return;
  index->largest[word] = bound;
  uint32_t group = word / 64;
  uint32_t groupOld = index->groupLargest[group];
  if (!Carry(&index->groupLargest[group], index->groups[group], index->largest + group * 64, before, bound))
    return;
  uint32_t super = group / 64;
  Carry(&index->superLargest[super], index->supers[super], index->groupLargest + super * 64, groupOld,
        index->groupLargest[group]);
}

// Among the children of one parent that hold blocks (bits of `present`),
// the first at or after child `from` whose bound is at least `size`,
// or kNoPosition.
uint32_t FirstHolding(uint64_t present, const uint32_t* largest, uint32_t from, uint32_t size) {
  for (uint64_t bits = present & ~(Bit(from) - 1); bits != 0; bits &= bits - 1) {
    auto child = static_cast<uint32_t>(__builtin_ctzll(bits));
    if (largest[child] >= size) return child;
  }
  return kNoPosition;
}

// The first word at or after `word` that holds blocks and whose bound is at
// least `size`, or kNoPosition.
uint32_t NextWordHolding(const ArenaIndex* index, uint32_t word, uint32_t size) {
  while (word < kIndexWords) {
    uint32_t group = word / 64;
    if (index->groupLargest[group] >= size) {
      uint32_t child = FirstHolding(index->groups[group], index->largest + group * 64, word % 64, size);
      if (child != kNoPosition) return group * 64 + child;
    }
    // The next group whose bound is at least `size`, through the supers.
    uint32_t next = group + 1;
    for (;;) {
      if (next >= kIndexGroups) return kNoPosition;
      uint32_t super = next / 64;
      if (index->superLargest[super] >= size) {
        uint32_t child =
            FirstHolding(index->supers[super], index->groupLargest + super * 64, next % 64, size);
        if (child != kNoPosition) {
          next = super * 64 + child;
          break;
        }
      }
      uint32_t following = FirstHolding(index->top, index->superLargest, super + 1, size);
      if (following == kNoPosition) return kNoPosition;
      next = following * 64;
    }
    word = next * 64;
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
  index->largest = reinterpret_cast<uint32_t*>(slot + kFixedBytes + kWordBytes);
  return CoverArenaBytes(index, committed) ? index : nullptr;
}

bool CoverArenaBytes(ArenaIndex* index, uint32_t committed) {
  uint64_t words = (uint64_t{committed} + 255) / 256;
  return CommitPart(index->words, &index->wordsCommitted, RoundToPages(words * sizeof(uint64_t))) &&
         CommitPart(index->largest, &index->largestCommitted, RoundToPages(words * sizeof(uint32_t)));
}

void IndexFreeBlock(ArenaIndex* index, uint32_t offset, uint32_t size) {
  SetPosition(index, offset / 4);
  GrowFreeBlock(index, offset, size);
}

void UnindexFreeBlock(ArenaIndex* index, uint32_t offset) {
  ClearPosition(index, offset / 4);
  if (index->words[offset / 256] == 0) SetBound(index, offset / 256, 0);
}

void GrowFreeBlock(ArenaIndex* index, uint32_t offset, uint32_t size) {
  if (size > index->largest[offset / 256]) SetBound(index, offset / 256, size);
}

uint32_t FreeBlockBelow(const ArenaIndex* index, uint32_t offset) {
  uint32_t position = LastSetBelow(index, 0, offset / 4);
  return position == kNoPosition ? kSentinel : position * 4;
}

uint32_t FirstFittingBlock(ArenaIndex* index, const HeapArena* arena, uint32_t offset, uint32_t size) {
  uint32_t position = offset / 4;
  if (position >= kIndexPositions) return kNoPosition;
  uint32_t word = position / 64;
  uint64_t from = ~(Bit(position) - 1);
  if (index->largest[word] < size) {
    word = NextWordHolding(index, word + 1, size);
    from = ~uint64_t{0};
  }
  while (word != kNoPosition) {
    uint32_t seen = 0;
    for (uint64_t bits = index->words[word] & from; bits != 0; bits &= bits - 1) {
      uint32_t start = (word * 64 + static_cast<uint32_t>(__builtin_ctzll(bits))) * 4;
      uint32_t blockSize = NodeSize(arena, start);
      if (blockSize == size || blockSize >= size + kHeapSmallestBlock) return start;
      if (blockSize > seen) seen = blockSize;
    }
    // A word looked at whole has its bound made exact.
    if (from == ~uint64_t{0}) SetBound(index, word, seen);
    from = ~uint64_t{0};
    word = NextWordHolding(index, word + 1, size);
  }
  return kNoPosition;
}

}  // namespace rt
