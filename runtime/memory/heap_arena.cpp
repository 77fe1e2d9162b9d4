// Arenas: creation, commitment, the order of creation and the search for the
// arena that holds an address.  The header links an arena to the next by its
// creation number; the table below turns the number into the address.

#include "memory/heap_arena.h"

#include "exceptions/exception_codes.h"
#include "memory/heap.h"
#include "memory/heap_index.h"
#include "memory/heap_lock.h"
#include "memory/heap_poison.h"
#include "exceptions/raise.h"
#include "platform/os_services.h"

namespace rt {

HeapArena* heapFirstArena;
ArenaSummary arenaSummaries[kMaxArenas];

namespace {

constexpr uint32_t kArenaReserveFlags = PAG_READ | PAG_WRITE;
constexpr uint32_t kArenaCommitFlags = PAG_COMMIT | PAG_DEFAULT;

HeapArena* arenaTable[kMaxArenas];  // by creation number
ArenaIndex* indexTable[kMaxArenas];
uint32_t arenaCount;
uint32_t firstNumber;  // of heapFirstArena: the arenas before it are forgotten

// What refusals leave for the next arena: a reservation whose first page
// was refused, or a new arena whose first block was (with its number).
void* spareReservation;
HeapArena* spareArena;
uint32_t spareNumber;

// The arenas by the 16 MB unit of the address space that their start lies
// in (an arena covers at most two units, and no two arenas start in one):
// open addressing, creation number + 1 per slot, 0 for none.
constexpr uint32_t kLookupSlots = 4 * kMaxArenas;
uint16_t arenaLookup[kLookupSlots];

uintptr_t UnitOf(const void* address) { return reinterpret_cast<uintptr_t>(address) >> 24; }

uint32_t FirstSlot(uintptr_t unit) { return static_cast<uint32_t>(unit * 0x9E3779B97F4A7C15u >> 52) % kLookupSlots; }

// The creation number of the arena that starts in `unit`, or kMaxArenas.
uint32_t ArenaStartingIn(uintptr_t unit) {
  for (uint32_t slot = FirstSlot(unit);; slot = (slot + 1) % kLookupSlots) {
    uint32_t entry = arenaLookup[slot];
    if (entry == 0) return kMaxArenas;
    if (UnitOf(arenaTable[entry - 1]) == unit) return entry - 1;
  }
}

// True when `at` lies in the used part of `arena`: from its first block up
// to `top`.
bool UsedPartHolds(const HeapArena* arena, uintptr_t at) {
  auto start = reinterpret_cast<uintptr_t>(arena);
  return at >= start + kArenaHeaderSize && at < start + arena->top;
}

void EnterArena(uint32_t number) {
  uint32_t slot = FirstSlot(UnitOf(arenaTable[number]));
  // The first arena finds the table empty, without reading its page first.
  while (number != 0 && arenaLookup[slot] != 0) slot = (slot + 1) % kLookupSlots;
  arenaLookup[slot] = static_cast<uint16_t>(number + 1);
}

}  // namespace

HeapArena* NextArena(const HeapArena* arena) {
  return arena->next != 0 && arena->next < arenaCount ? arenaTable[arena->next] : nullptr;
}

ArenaIndex* IndexOf(const HeapArena* arena) {
  uint32_t number = ArenaStartingIn(UnitOf(arena));
  return number < kMaxArenas ? indexTable[number] : nullptr;
}

ArenaIndex* IndexOfNumber(uint32_t number) { return indexTable[number]; }

HeapArena* ArenaOfNumber(uint32_t number) { return arenaTable[number]; }

uint32_t FirstArenaNumber() { return firstNumber; }

HeapArena* ArenaHolding(const void* address, uint32_t* number) {
  if (heapFirstArena == nullptr) return nullptr;
  auto at = reinterpret_cast<uintptr_t>(address);
  // The arena found last, first: with one arena, it is the only one.
  static uint32_t last;
  if (last >= firstNumber && last < arenaCount) {
    HeapArena* arena = arenaTable[last];
    if (UsedPartHolds(arena, at)) {
      if (number != nullptr) *number = last;
      return arena;
    }
  }
  // The arena starts in the unit of the address or in the one below.
  for (uintptr_t unit = UnitOf(address), units = unit == 0 ? 1 : 2; units-- > 0; --unit) {
    uint32_t found = ArenaStartingIn(unit);
    if (found == kMaxArenas || found < firstNumber) continue;
    HeapArena* arena = arenaTable[found];
    if (!UsedPartHolds(arena, at)) continue;
    if (number != nullptr) *number = found;
    last = found;
    return arena;
  }
  return nullptr;
}

bool CommitArenaBytes(HeapArena* arena, uint32_t count) {
  uint32_t start = arena->commitMark;
  uint64_t rounded = (uint64_t{count} + kPageSize - 1) & ~uint64_t{kPageSize - 1};
  // The last carve of an arena ends at its end: there is nothing above it
  // to commit.
  if (rounded > arena->end - start) rounded = arena->end - start;
  if (rounded == 0) return true;
  if (!CoverArenaBytes(IndexOf(arena), start + static_cast<uint32_t>(rounded))) return false;
  if (DosSetMem(ArenaBase(arena) + start, static_cast<uint32_t>(rounded), kArenaCommitFlags) != NO_ERROR)
    return false;
  arena->commitMark = start + static_cast<uint32_t>(rounded);
  HideCommittedBytes(arena, start, arena->commitMark);
  return true;
}

HeapArena* NewArena(uint32_t* number) {
  if (spareArena != nullptr) {
    HeapArena* arena = spareArena;
    spareArena = nullptr;
    *number = spareNumber;
    return arena;
  }
  if (arenaCount == kMaxArenas) return nullptr;
  // An index made for an arena that the system then refused serves the next.
  ArenaIndex*& index = indexTable[arenaCount];
  if (index == nullptr && (index = MakeArenaIndex(arenaCount, kPageSize)) == nullptr) return nullptr;
  void* base = spareReservation;
  spareReservation = nullptr;
  if (base == nullptr && DosAllocMem(&base, kArenaSize, kArenaReserveFlags) != NO_ERROR) return nullptr;
  // The first page holds the header; until it is committed the arena is not
  // touched.  A refused commitment leaves the pages reserved as they were.
  if (DosSetMem(base, kArenaHeaderSize, kArenaCommitFlags) != NO_ERROR) {
    spareReservation = base;
    return nullptr;
  }
  auto* arena = static_cast<HeapArena*>(base);
  HideNewArena(arena, kPageSize);
  arena->end = kArenaSize;
  arena->commitMark = kPageSize;
  arena->top = kArenaHeaderSize;
  arena->freeBytes = 0;
  arena->rover = kSentinel;
  arena->next = 0;
  arena->sentinelNext = kSentinel;
  arena->sentinelSize = 0;
  // Creation numbers only rise, so the number of a `next` is never 0.
  *number = arenaCount++;
  arenaTable[*number] = arena;
  arenaSummaries[*number] = {arena->end - arena->top, 0};
  EnterArena(*number);
  return arena;
}

void LinkArena(HeapArena* arena, uint32_t number) {
  if (heapFirstArena == nullptr) {
    heapFirstArena = arena;
    firstNumber = number;
    return;
  }
  uint32_t last = firstNumber;
  while (arenaSummaries[last].next != 0) last = arenaSummaries[last].next;
  arenaTable[last]->next = number;
  arenaSummaries[last].next = number;
}

void ReturnNewArena(HeapArena* arena, uint32_t number) {
  spareArena = arena;
  spareNumber = number;
}

void HeapInit() {
  // The heap only grows: once it exists, start-up keeps it.
  if (heapFirstArena != nullptr) return;
  ResetHeapHooks();
  uint32_t number = 0;
  HeapArena* arena = NewArena(&number);
  if (arena == nullptr) {
    RaiseAtCaller(ExcepAllocationFailure, QualifierWord(ExcepNoQualifier, 0), 0, __builtin_frame_address(0));
    return;
  }
  LinkArena(arena, number);
}

}  // namespace rt
