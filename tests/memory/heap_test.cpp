#include <gtest/gtest.h>

#include <sys/mman.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "support/continuing_raises.h"
#include "exceptions/exception_codes.h"
#include "heap_fixture.h"
#include "memory/heap_index.h"
#include "platform/memory_map.h"

namespace heaptest {

using test::ContinuingRaises;
using test::LastTrapped;
namespace {

// The header comes first in each arena, so the first carved block starts here; the literal 0x20 in
// the tests below is the same offset.
constexpr uint32_t kFirst = rt::kArenaHeaderSize;
// Refused releases and failed pointer checks raise the same code, ExcepPointer; only the last
// argument, 0 or 1, tells kBadPointer from kCheckFailed.
const Raised kBadPointer = Exception(rt::ExcepPointer, 0, 0);
const Raised kCheckFailed = Exception(rt::ExcepPointer, 0, 1);
const Raised kNoMemory = Exception(rt::ExcepAllocationFailure, 0, 0);

using Heap = HeapTest;

// Sizes round up to the next multiple of four, so 9 takes 12 and 13 takes 16, while anything below
// 8, negative sizes included, takes 8. The last case rounds up to exactly the largest block an
// arena can hold.
TEST_F(Heap, SizesAreNormalisedToMultiplesOfFourOfAtLeastEight) {
  struct Case {
    int32_t size;
    uint32_t block;
  } cases[] = {{0, 8},   {1, 8},   {8, 8},     {-1, 8},      {INT_MIN, 8},        {9, 12},
               {12, 12}, {13, 16}, {101, 104}, {4095, 4096}, {0xFFFFDD, 0xFFFFE0}};
  for (const Case& c : cases) {
    // A new heap per case makes the block the only one, so top minus kFirst and the bytes in use
    // both equal its rounded size.
    OnFreshHeap([&] {
      void* block = Allocate(c.size);
      EXPECT_EQ(Offset(block), kFirst) << c.size;
      EXPECT_EQ(rt::heapFirstArena->top, kFirst + c.block) << c.size;
      EXPECT_EQ(rt::HeapBytesInUse(), c.block) << c.size;
    });
  }
}

// The limit applies to the size before it could wrap. In the exact form 0xFFFFFFFF is a huge
// unsigned request, and rounding it up to a multiple of four in 32 bits would give 0; the checking
// form takes a signed size, where the same bits mean -1 and get an 8-byte block.
TEST_F(Heap, TooLargeRequestsAreRefusedWithoutABlock) {
  struct Case {
    bool exact;
    uint32_t size;
  } cases[] = {{false, 0xFFFFE1}, {false, INT_MAX}, {true, 0xFFFFE1}, {true, 0xFFFFFFFF}};
  OnFreshHeap([&] {
    Snapshot before = Take();
    for (const Case& c : cases) {
      void* variable = nullptr;
      Raised raised = Outcome([&] {
        if (c.exact)
          rt::HeapAllocateExact(c.size, 1, &variable);
        else
          rt::HeapAllocate(static_cast<int32_t>(c.size), 1, &variable);
      });
      EXPECT_EQ(raised, kNoMemory) << c.size;
      EXPECT_EQ(Take(), before) << c.size;  // in particular no arena was added for it
    }
  });
}

// Arena after arena: the indexes of fifteen arenas share a reservation, and
// the last one's pages end where the reservation ends.
TEST_F(Heap, TheLargestBlockFillsAFreshArena) {
  constexpr int kArenas = 15;
  OnFreshHeap([] {
    for (int arena = 0; arena < kArenas; ++arena) {
      void* whole = nullptr;
      ASSERT_EQ(Outcome([&] { whole = Allocate(rt::kHeapLargestBlock); }), Nothing()) << "arena " << arena;
      EXPECT_EQ(Locate(whole), (Place{arena, kFirst}));
      EXPECT_EQ(Arenas()[arena]->top, rt::kArenaSize);
      EXPECT_EQ(Arenas()[arena]->commitMark, rt::kArenaSize);
      static_cast<char*>(whole)[rt::kHeapLargestBlock - 1] = 1;  // committed to the end
    }
    EXPECT_EQ(Locate(Allocate(8)), (Place{kArenas, kFirst}));
  });
}

// With ContinuingRaises in force a raise comes back to the heap code instead of leaving it, so
// each refusing path must still end by itself, without a block and without touching the free list.
TEST_F(Heap, WhenTheProgramContinuesAllocationsYieldNullAndReleasesNothing) {
  OnFreshHeap([] {
    ContinuingRaises continuing;
    void* kept = Allocate(16);
    Snapshot before = Take();
    struct Case {
      const char* what;
      void* (*allocate)(void** variable);
    } cases[] = {
        {"checking form, too large", [](void** v) { return rt::HeapAllocate(0xFFFFE1, 1, v); }},
        {"direct form, too large", [](void** v) { return rt::HeapAllocateExact(0x1000000, 0, v); }},
    };
    for (const Case& c : cases) {
      // Starts out non-null, pointing at itself, so that a null afterwards can only have been
      // stored by the refused allocation.
      void* variable = &variable;
      EXPECT_EQ(c.allocate(&variable), nullptr) << c.what;
      EXPECT_EQ(variable, nullptr) << c.what;
      EXPECT_EQ(LastTrapped().code, rt::ExcepAllocationFailure) << c.what;
    }
    // The block covers 0x20 to 0x2F and top is 0x30; a size of 32 would end at 0x40.
    rt::HeapFree(kept, 32);  // reaches beyond top
    EXPECT_EQ(LastTrapped().code, rt::ExcepPointer);
    EXPECT_EQ(Take(), before);
    rt::HeapFree(kept, 16);
    Snapshot released = Take();
    rt::HeapFree(kept, 16);  // twice
    // Two refused allocations, the oversized release and the repeated one make four.
    EXPECT_EQ(LastTrapped().count, 4);
    EXPECT_EQ(Take(), released);
  });
}

TEST_F(Heap, ConsecutiveBlocksFollowEachOther) {
  OnFreshHeap([] {
    EXPECT_EQ(Offset(Allocate(16)), 0x20u);
    EXPECT_EQ(Offset(Allocate(16)), 0x30u);
    // Nine bytes become twelve, so the next block starts at 0x4C: blocks keep to a 4-byte grid,
    // not an 8-byte one.
    EXPECT_EQ(Offset(Allocate(9)), 0x40u);
    EXPECT_EQ(Offset(Allocate(1)), 0x4Cu);
  });
}

// Each order of release must give the same list, sorted by address, with touching blocks joined.
// In {0, 2, 1} the last release closes the gap between two nodes and has to join both sides into
// one node of 48 bytes.
TEST_F(Heap, ReleasedNeighboursMerge) {
  struct Case {
    std::vector<int> order;  // blocks 0, 1, 2 of 16 bytes at 0x20, 0x30, 0x40
    FreeList expected;
  } cases[] = {
      {{0, 1}, {{0x20, 32}}},
      {{1, 0}, {{0x20, 32}}},
      {{1, 2}, {{0x30, 32}}},
      {{2, 1}, {{0x30, 32}}},
      {{0, 2}, {{0x20, 16}, {0x40, 16}}},
      {{0, 2, 1}, {{0x20, 48}}},
      {{2, 0, 1}, {{0x20, 48}}},
      {{1, 0, 2}, {{0x20, 48}}},
      {{1, 2, 0}, {{0x20, 48}}},
      {{2, 1, 0}, {{0x20, 48}}},
  };
  for (const Case& c : cases) {
    OnFreshHeap([&] {
      void* blocks[3] = {Allocate(16), Allocate(16), Allocate(16)};
      Allocate(16);  // keeps the three away from `top`
      for (int i : c.order) EXPECT_EQ(Outcome([&] { rt::HeapFree(blocks[i], 16); }), Nothing());
      EXPECT_EQ(FreeBlocks(rt::heapFirstArena), c.expected);
      // Merging changes the number of nodes but not the byte total, which is 16 for each block
      // released.
      EXPECT_EQ(rt::HeapFreeBytes(), 16 * c.order.size());
      EXPECT_EQ(rt::heapFirstArena->top, 0x60u);  // release never lowers `top`
    });
  }
}

TEST_F(Heap, NextFitSplitsOnlyWhenTheRestHoldsANode) {
  OnFreshHeap([] {
    // A 12-byte node is not split for 8: the block is carved.
    void* twelve = Allocate(12);
    Allocate(8);
    rt::HeapFree(twelve, 12);
    // Splitting would leave 4 bytes, less than the 8 a node needs. The block comes from top
    // instead: 0x20 + 12 + 8 = 0x34.
    EXPECT_EQ(Offset(Allocate(8)), 0x34u);
    EXPECT_EQ(FreeBlocks(rt::heapFirstArena), (FreeList{{0x20, 12}}));
    // A 16-byte node gives its upper 8 bytes and keeps its place.
    void* sixteen = Allocate(16);
    Allocate(8);
    rt::HeapFree(sixteen, 16);
    // The node at 0x3C is cut to 8 bytes and the block starts at 0x44. Handing out the upper part
    // leaves the node's address, and so its place in the list, unchanged.
    EXPECT_EQ(Offset(Allocate(8)), Offset(sixteen) + 8);
    EXPECT_EQ(FreeBlocks(rt::heapFirstArena), (FreeList{{0x20, 12}, {Offset(sixteen), 8}}));
    EXPECT_EQ(rt::heapFirstArena->rover, Offset(sixteen));
    // A node of the size asked is taken whole; the rover moves past it.
    EXPECT_EQ(Offset(Allocate(12)), 0x20u);
    EXPECT_EQ(rt::heapFirstArena->rover, Offset(sixteen));
    EXPECT_EQ(FreeBlocks(rt::heapFirstArena), (FreeList{{Offset(sixteen), 8}}));
    EXPECT_EQ(rt::HeapFreeBytes(), 8u);
  });
}

// Each split leaves the rover on the node it cut, and the next search begins with the node after
// it. The three requests therefore visit 0x20, then 0x40, then wrap round to 0x20, although the 8
// bytes there would have served the second one.
TEST_F(Heap, TheSearchStartsAfterTheRover) {
  OnFreshHeap([] {
    void* blocks[4];
    for (void*& b : blocks) b = Allocate(16);  // 0x20, 0x30, 0x40, 0x50
    rt::HeapFree(blocks[0], 16);
    rt::HeapFree(blocks[2], 16);
    EXPECT_EQ(Offset(Allocate(8)), 0x28u);  // from the sentinel: the first node
    EXPECT_EQ(Offset(Allocate(8)), 0x48u);  // after the rover, not the 8 left at 0x20
    EXPECT_EQ(Offset(Allocate(8)), 0x20u);  // round the circle to the 8-byte node
    EXPECT_EQ(FreeBlocks(rt::heapFirstArena), (FreeList{{0x40, 8}}));
    EXPECT_EQ(rt::heapFirstArena->rover, 0x40u);
  });
}

// The one free node covers 0x30 to 0x3F, between live blocks, and top is 0x60. The cases place a
// release against each edge of that node, against top, the header and the grid; both release forms
// must refuse it.
TEST_F(Heap, InvalidReleasesRaiseAndChangeNothing) {
  int onTheStack = 0;
  struct Case {
    const char* what;
    intptr_t offset;  // from the arena start
    int32_t size;
  } cases[] = {
      {"released twice", 0x30, 16},
      {"overlaps the free block from below", 0x28, 16},
      {"overlaps the free block from above", 0x38, 16},
      {"inside the free block", 0x34, 8},
      {"covers a live block and the free one", 0x20, 32},
      {"reaches beyond top", 0x50, 32},
      {"starts at top", 0x60, 8},
      {"in the header", 0x10, 8},
      {"at the arena start", 0, 8},
      {"not on the 4-byte grid", 0x22, 8},
      {"too large", 0x20, 0xFFFFE1},
  };
  OnFreshHeap([&] {
    for (int i = 0; i < 4; ++i) Allocate(16);  // 0x20 .. 0x5F
    rt::HeapFree(Base(0) + 0x30, 16);
    Snapshot before = Take();
    for (const Case& c : cases) {
      char* block = Base(0) + c.offset;
      EXPECT_EQ(Outcome([&] { rt::HeapFree(block, c.size); }), kBadPointer) << c.what;
      EXPECT_EQ(Outcome([&] { rt::HeapFreeExact(block, static_cast<uint32_t>(c.size)); }), kBadPointer)
          << c.what;
      EXPECT_EQ(Take(), before) << c.what;
    }
    // An address in none of the arenas is refused just like a bad one inside an arena.
    EXPECT_EQ(Outcome([&] { rt::HeapFree(&onTheStack, 8); }), kBadPointer);
    EXPECT_EQ(Outcome([&] { rt::HeapFreeExact(nullptr, 8); }), kBadPointer);
    EXPECT_EQ(Take(), before);
  });
}

// Newly committed pages may already read as zero, so the blocks are filled with other bytes before
// release; zeros found after reuse must then have been written by the allocation.
TEST_F(Heap, TheClearFlagZeroesFreshAndReusedBlocks) {
  OnFreshHeap([] {
    auto isZero = [](const void* p, size_t n) {
      std::vector<char> zeros(n);
      return std::memcmp(p, zeros.data(), n) == 0;
    };
    auto* a = static_cast<char*>(Allocate(64));
    std::memset(a, 0xAB, 64);
    Allocate(8);
    rt::HeapFree(a, 64);
    auto* whole = static_cast<char*>(Allocate(64, 1));  // the same node, taken whole
    EXPECT_EQ(whole, a);
    EXPECT_TRUE(isZero(whole, 64));
    std::memset(whole, 0xCD, 64);
    rt::HeapFree(whole, 64);
    void* upper = nullptr;
    rt::HeapAllocateExact(24, 1, &upper);  // the upper part of a split node
    // The 64-byte node keeps its lower 40 bytes and gives the upper 24.
    EXPECT_EQ(upper, a + 40);
    EXPECT_TRUE(isZero(upper, 24));
    EXPECT_TRUE(isZero(Allocate(5000, 3), 5000));  // carved, bit 0 of the flag
  });
}

// After the header and 15000000 bytes, the 16 MiB arena has 1777184 bytes left, too few for
// 2000000 but enough for the later 16.
TEST_F(Heap, ASecondArenaTakesWhatTheFirstCannotHold) {
  OnFreshHeap([] {
    void* big = Allocate(15000000);
    void* second = Allocate(2000000);
    EXPECT_EQ(Locate(big), (Place{0, kFirst}));
    EXPECT_EQ(Locate(second), (Place{1, kFirst}));
    ASSERT_EQ(Arenas().size(), 2u);
    EXPECT_EQ(Arenas()[0]->next, 1u);
    EXPECT_EQ(Arenas()[1]->next, 0u);
    // The first arena still has room for a small block.
    EXPECT_EQ(Locate(Allocate(16)), (Place{0, kFirst + 15000000}));
    rt::HeapFree(second, 2000000);
    rt::HeapFree(big, 15000000);
    EXPECT_EQ(rt::HeapFreeBytes(), 17000000u);
    EXPECT_EQ(rt::HeapBytesInUse(), 16u);
    // The first arena's free node serves a request again, from its upper part.
    EXPECT_EQ(Locate(Allocate(1000000)), (Place{0, kFirst + 15000000 - 1000000}));
  });
}

// The walk over the arenas passes over those too full for a block, and
// comes back to one as soon as a release gives it room.
TEST_F(Heap, FullArenasArePassedOverUntilAReleaseGivesThemRoom) {
  OnFreshHeap([] {
    constexpr int32_t kBig = rt::kHeapLargestBlock - 64;  // leaves 64 bytes above top
    void* first = Allocate(kBig);
    void* second = Allocate(kBig);
    ASSERT_EQ(Locate(second), (Place{1, kFirst}));
    // Exactly the room left, then arena after arena.
    EXPECT_EQ(Locate(Allocate(64)), (Place{0, kFirst + kBig}));
    EXPECT_EQ(Locate(Allocate(64)), (Place{1, kFirst + kBig}));
    EXPECT_EQ(Locate(Allocate(64)), (Place{2, kFirst}));
    rt::HeapFree(second, kBig);
    EXPECT_EQ(Locate(Allocate(100)), (Place{1, kFirst + kBig - 100}));
    rt::HeapFree(first, kBig);
    EXPECT_EQ(Locate(Allocate(100)), (Place{0, kFirst + kBig - 100}));
    // The nodes taken whole, the first arena's first.
    EXPECT_EQ(Locate(Allocate(kBig - 100)), (Place{0, kFirst}));
    EXPECT_EQ(Locate(Allocate(kBig - 100)), (Place{1, kFirst}));
    EXPECT_EQ(Locate(Allocate(kBig - 100)), (Place{2, kFirst + 64}));
  });
}

// The index commits with the arena: 8 bytes of position bits and 2 of
// segment sizes per 256 bytes of the arena, each in whole pages.
TEST_F(Heap, CommitmentFollowsTopByPages) {
  struct Case {
    int32_t size;
    uint32_t commitMark;
    uint32_t indexPart;  // bytes of each of the index's two tables
  } cases[] = {
      {0xFDC, 0x1000, 0x1000},     // top 0xFFC: the 4 bytes above it are committed
      {0xFE0, 0x2000, 0x1000},     // top reaches the mark
      {0x2FDC, 0x3000, 0x1000},    // top 0x2FFC
      {0x3000, 0x4000, 0x1000},    // top 0x3020
      {0x1FFDC, 0x20000, 0x1000},  // 128 KB: a page of each table
      {0x1FFE0, 0x21000, 0x2000},  // one page more
  };
  for (const Case& c : cases) {
    OnFreshHeap([&] {
      EXPECT_EQ(rt::heapFirstArena->commitMark, 0x1000u);
      auto* block = static_cast<char*>(Allocate(c.size));
      EXPECT_EQ(rt::heapFirstArena->commitMark, c.commitMark) << c.size;
      const rt::ArenaIndex* index = rt::IndexOf(rt::heapFirstArena);
      EXPECT_EQ(index->wordsCommitted, c.indexPart) << c.size;
      EXPECT_EQ(index->segmentsCommitted, c.indexPart) << c.size;
      EXPECT_EQ(rt::QueryPage(Base(0) + c.commitMark - 1), rt::PageState::Committed);
      EXPECT_EQ(rt::QueryPage(Base(0) + c.commitMark), rt::PageState::Reserved);
      block[c.size - 1] = 1;
    });
  }
}

TEST_F(Heap, RefusedReservationsAndCommitmentsGiveNoBlock) {
  struct Case {
    const char* what;
    rt::Service service;
    int32_t first, second;  // the second request needs the refused service
  } cases[] = {
      {"reservation of a new arena", rt::Service::Reserve, 15000000, 2000000},
      {"first page of a new arena", rt::Service::Commit, 15000000, 2000000},
      {"pages for a carve", rt::Service::Commit, 16, 8000},
  };
  for (const Case& c : cases) {
    OnFreshHeap([&] {
      Allocate(c.first);
      Snapshot before = Take();
      rt::FailServiceCall(c.service, 0, rt::ERROR_NOT_ENOUGH_MEMORY);
      EXPECT_EQ(Outcome([&] { rt::HeapAllocate(c.second, 0, nullptr); }), kNoMemory) << c.what;
      EXPECT_EQ(Take(), before) << c.what;
      // The next request is served.
      void* block = Allocate(c.second);
      EXPECT_NE(block, nullptr) << c.what;
      static_cast<char*>(block)[c.second - 1] = 1;
    });
  }
}

// Every refusal on the way of an allocation that needs a new arena (its
// index, its reservation, its first page, the pages of its first block)
// leaves the heap as it was, with no new arena linked; the next allocation
// is served from the new arena.
TEST_F(Heap, EveryRefusalForANewArenaLeavesTheHeapAsItWas) {
  for (rt::Service service : {rt::Service::Reserve, rt::Service::Commit}) {
    bool served = false;
    for (uint32_t skip = 0; !served && skip < 32; ++skip) {
      OnFreshHeap([&] {
        Allocate(15000000);
        Snapshot before = Take();
        rt::FailServiceCall(service, skip, rt::ERROR_NOT_ENOUGH_MEMORY);
        Raised raised = Outcome([] { rt::HeapAllocate(2000000, 0, nullptr); });
        if (rt::ServiceFailurePending(service)) {  // the allocation made fewer calls
          rt::ClearServiceFailures();
          served = true;
          EXPECT_EQ(raised, Nothing());
          return;
        }
        EXPECT_EQ(raised, kNoMemory) << "refusal after " << skip;
        EXPECT_EQ(Arenas().size(), 1u) << "refusal after " << skip;
        EXPECT_EQ(Take(), before) << "refusal after " << skip;
        void* block = Allocate(2000000);
        EXPECT_EQ(Locate(block), (Place{1, kFirst})) << "refusal after " << skip;
        static_cast<char*>(block)[2000000 - 1] = 1;
      });
    }
    EXPECT_TRUE(served);
  }
}

// The size of the process's address space, from /proc/self/statm.
uint64_t AddressSpaceBytes() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  unsigned long long pages = 0;
  if (statm == nullptr || std::fscanf(statm, "%llu", &pages) != 1) ADD_FAILURE() << "no /proc/self/statm";
  if (statm != nullptr) std::fclose(statm);
  return pages * rt::kPageSize;
}

// A refused first page of a new arena keeps its reservation for the next
// arena: refusals after refusals take no more address space (each would
// take 16 MB, and a 32-bit process has room for about 250).
TEST_F(Heap, RefusedFirstPagesOfNewArenasTakeNoMoreAddressSpace) {
  OnFreshHeap([] {
    Allocate(rt::kHeapLargestBlock);  // the next allocation needs a new arena
    // The new arena's index first: a refused reservation leaves it made.
    for (uint32_t skip = 0; rt::IndexOfNumber(rt::FirstArenaNumber() + 1) == nullptr; ++skip) {
      rt::FailServiceCall(rt::Service::Reserve, skip, rt::ERROR_NOT_ENOUGH_MEMORY);
      ASSERT_EQ(Outcome([] { rt::HeapAllocate(16, 0, nullptr); }), kNoMemory);
    }
    uint64_t before = AddressSpaceBytes();
    for (int i = 0; i < 100; ++i) {
      rt::FailServiceCall(rt::Service::Commit, 0, rt::ERROR_NOT_ENOUGH_MEMORY);
      ASSERT_EQ(Outcome([] { rt::HeapAllocate(16, 0, nullptr); }), kNoMemory) << i;
    }
    EXPECT_LT(AddressSpaceBytes() - before, 2u * rt::kArenaSize);
    EXPECT_EQ(Arenas().size(), 1u);
    EXPECT_EQ(Locate(Allocate(16)), (Place{1, kFirst}));
  });
}

TEST_F(Heap, ARefusedFirstArenaIsCreatedByTheNextAllocation) {
  test::OnProgramStack([] {
    rt::heapFirstArena = nullptr;
    rt::FailServiceCall(rt::Service::Reserve, 0, rt::ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(Outcome([] { rt::HeapInit(); }), kNoMemory);
    EXPECT_EQ(rt::heapFirstArena, nullptr);
    EXPECT_EQ(rt::HeapFreeBytes(), 0u);
    EXPECT_EQ(Outcome([] { rt::HeapFree(&rt::heapFirstArena, 8); }), kBadPointer);
    EXPECT_EQ(Locate(Allocate(16)), (Place{0, kFirst}));
    // A heap that exists is kept by a later HeapInit.
    rt::HeapInit();
    EXPECT_EQ(Arenas().size(), 1u);
    EXPECT_EQ(rt::HeapBytesInUse(), 16u);
  });
}

// Allocation and release must round alike: 4 becomes 8 and 10 becomes 12, so the two blocks merge
// into 20 bytes. Releasing the raw sizes would leave gaps between them.
TEST_F(Heap, DirectFormsNormaliseAsTheirReleases) {
  OnFreshHeap([] {
    void* a = nullptr;
    void* b = nullptr;
    rt::HeapAllocateExact(4, 0, &a);   // below the smallest block
    rt::HeapAllocateExact(10, 0, &b);  // off the grid
    EXPECT_EQ(Offset(a), 0x20u);
    EXPECT_EQ(Offset(b), 0x28u);
    Allocate(8);
    rt::HeapFreeExact(a, 4);
    rt::HeapFreeExact(b, 10);
    EXPECT_EQ(FreeBlocks(rt::heapFirstArena), (FreeList{{0x20, 20}}));
  });
}

struct PointerCase {
  uint32_t offset;
  // inUsedPart means between the header and top, whether free or not; live also requires that the
  // address lies in no free node, so live implies inUsedPart.
  bool inUsedPart, live;
};

TEST_F(Heap, PointerChecks) {
  // Blocks of 16 from 0x20 to 0x9F; 0x30, 0x50 and 0x70 released, then two
  // 8-byte blocks taken: free nodes 0x30 (8), 0x50 (8, the rover), 0x70 (16).
  const PointerCase cases[] = {
      {0x1C, false, false}, {0x20, true, true},   {0x2F, true, true},       {0x30, true, false},
      {0x37, true, false},  {0x38, true, true},   {0x50, true, false},      {0x57, true, false},
      {0x58, true, true},   {0x70, true, false},  {0x7F, true, false},      {0x80, true, true},
      {0x9F, true, true},   {0xA0, false, false}, {0x100000, false, false},
  };
  OnFreshHeap([&] {
    for (int i = 0; i < 8; ++i) Allocate(16);
    for (uint32_t at : {0x30u, 0x50u, 0x70u}) rt::HeapFree(Base(0) + at, 16);
    EXPECT_EQ(Offset(Allocate(8)), 0x38u);
    EXPECT_EQ(Offset(Allocate(8)), 0x58u);
    // The cases need the rover in the middle of the list, so that addresses are looked up both
    // below and above it.
    ASSERT_EQ(rt::heapFirstArena->rover, 0x50u);
    Snapshot before = Take();
    for (const PointerCase& c : cases) {
      char* address = Base(0) + c.offset;
      EXPECT_EQ(Outcome([&] { rt::CheckHeapPointer(address); }), c.inUsedPart ? Nothing() : kCheckFailed)
          << std::hex << c.offset;
      EXPECT_EQ(Outcome([&] { rt::CheckLiveHeapPointer(address); }), c.live ? Nothing() : kCheckFailed)
          << std::hex << c.offset;
    }
    int local;
    EXPECT_EQ(Outcome([&] { rt::CheckLiveHeapPointer(&local); }), kCheckFailed);
    EXPECT_EQ(Take(), before);
  });
}

TEST_F(Heap, BytesInUseCountWhatWasHandedOutAndNotReleased) {
  OnFreshHeap([] {
    void* a = Allocate(100);
    // Leaves the first arena too little room for 3000000 bytes, so both totals below must add up
    // two arenas.
    Allocate(15000000);
    void* c = Allocate(3000000);  // second arena
    EXPECT_EQ(rt::HeapBytesInUse(), 18000100u);
    rt::HeapFree(a, 100);
    rt::HeapFree(c, 3000000);
    EXPECT_EQ(rt::HeapBytesInUse(), 15000000u);
    EXPECT_EQ(rt::HeapFreeBytes(), 3000100u);
  });
}

// Arenas at addresses spread over a terabyte, so that some of the 16 MB
// units of the address space they start in share a slot of the heap's
// table of arenas by address: each block is still found by its address and
// released.
struct SpreadPlaces {
  char* span;
  std::vector<uint32_t> arenaUnits;  // in order, for the arenas
  size_t nextArena = 0;
  uint32_t nextOther;  // other reservations from the span's top down
};

void* PlaceSpread(void* context, uint32_t size) {
  auto* places = static_cast<SpreadPlaces*>(context);
  if (size == rt::kArenaSize && places->nextArena < places->arenaUnits.size())
    return places->span + uint64_t{places->arenaUnits[places->nextArena++]} * rt::kArenaSize;
  return places->span + uint64_t{places->nextOther--} * rt::kArenaSize;
}

TEST_F(Heap, ArenasSpreadOverTheAddressSpaceAreFoundByTheirBlocks) {
  if (sizeof(void*) < 8)
    GTEST_SKIP() << "a 32-bit address space has 256 units of 16 MB, each with a slot of its own";
  constexpr uint32_t kSpanUnits = 65536;         // 1 TB
  constexpr int kArenas = 256;                   // placed ones, after the first
  constexpr int32_t kHalf = rt::kArenaSize / 2;  // two do not fit an arena
  // A free range to place the arenas in: reserved and given back.
  auto spanBytes = static_cast<size_t>(uint64_t{kSpanUnits} * rt::kArenaSize);
  void* span = mmap(nullptr, spanBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(span, MAP_FAILED);
  munmap(span, spanBytes);
  SpreadPlaces places{static_cast<char*>(span), {}, 0, kSpanUnits - 1};
  std::mt19937 random(2027);
  std::vector<bool> taken(kSpanUnits / 2);
  while (places.arenaUnits.size() < kArenas) {
    uint32_t unit = static_cast<uint32_t>(random() % taken.size());
    if (!taken[unit]) places.arenaUnits.push_back(unit);
    taken[unit] = true;
  }
  OnFreshHeap([&] {
    rt::PlaceReservations(PlaceSpread, &places);
    std::vector<void*> blocks;
    for (int i = 0; i <= kArenas; ++i) blocks.push_back(Allocate(kHalf));  // the first in the first arena
    rt::PlaceReservations(nullptr, nullptr);
    int placed = 0;
    for (size_t i = 0; i < places.arenaUnits.size(); ++i)
      if (Base(static_cast<int>(i) + 1) == places.span + uint64_t{places.arenaUnits[i]} * rt::kArenaSize)
        ++placed;
    EXPECT_EQ(placed, kArenas) << "arenas at the places asked";
    for (void* block : blocks) {
      EXPECT_EQ(Outcome([&] { rt::CheckLiveHeapPointer(block); }), Nothing());
      EXPECT_EQ(Outcome([&] { rt::HeapFree(block, kHalf); }), Nothing());
    }
    EXPECT_EQ(rt::HeapBytesInUse(), 0u);
    for (rt::HeapArena* arena : Arenas()) {
      EXPECT_EQ(FreeBlocks(arena), (FreeList{{kFirst, kHalf}}));
    }
  });
}

// 257 arenas hold more than 4 GB: the totals do not wrap.
TEST_F(Heap, TotalsOverArenasGoBeyondFourGigabytes) {
  if (sizeof(void*) < 8) GTEST_SKIP() << "a 32-bit address space cannot hold 4 GB of arenas";
  OnFreshHeap([] {
    constexpr uint64_t kBlocks = 257;
    constexpr uint64_t kTotal = kBlocks * rt::kHeapLargestBlock;  // 4,311,736,288
    std::vector<void*> blocks;
    for (uint64_t i = 0; i < kBlocks; ++i) blocks.push_back(Allocate(rt::kHeapLargestBlock));
    EXPECT_EQ(Arenas().size(), kBlocks);
    EXPECT_EQ(rt::HeapBytesInUse(), kTotal);
    EXPECT_EQ(rt::HeapFreeBytes(), 0u);
    for (void* block : blocks) rt::HeapFree(block, rt::kHeapLargestBlock);
    EXPECT_EQ(rt::HeapFreeBytes(), kTotal);
    EXPECT_EQ(rt::HeapBytesInUse(), 0u);
  });
}

}  // namespace
}  // namespace heaptest
