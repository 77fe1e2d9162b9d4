/*
 * Creates strings on the runtime heap and releases them, checking block sizes, first bytes and
 * error reports. NewString leaves the capacity to its caller, who gives it again to DisposeString,
 * while NewHeapString puts a descriptor with the capacity in front of the characters. Each case
 * starts from a fresh heap, so sizes can be read from the first arena's top and from the free byte
 * count. Protect catches a raise and ends the call; under ContinuingRaises the call goes on, and
 * its repaired or nil result can be examined.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "exceptions/exception_codes.h"
#include "support/continuing_raises.h"
#include "memory/heap.h"
#include "memory/heap_arena.h"
#include "platform/failure_seam.h"
#include "strings/heap_string.h"
#include "strings/new_string.h"
#include "strings/string_layouts.h"
#include "support/catch.h"
#include "support/program_stack.h"

namespace {

// A failure armed by an earlier test is cleared first, so that HeapInit does not meet it.
template <class F>
void OnFreshHeap(F&& body) {
  rt::ClearServiceFailures();
  test::OnProgramStack([&] {
    rt::heapFirstArena = nullptr;  // a fresh heap for every case
    rt::HeapInit();
    body();
  });
}

// The arena's header counts towards top, so the bytes taken by blocks are Top() -
// kArenaHeaderSize.
uint32_t Top() { return rt::heapFirstArena->top; }

TEST(NewString, InitialValues) {
  struct Case {
    uint16_t capacity;
    uint8_t flags;
    std::vector<uint8_t> start;  // the first bytes of the block
    uint32_t length;             // as a BoundedString (flags without bit 1)
  } cases[] = {
      {20, 0, {0}, 0},
      {20, rt::kPresetFF, {0xFF, 0}, 1},
      {1, rt::kPresetFF, {0xFF, 0, 0}, 1},  // the NUL falls on the free count
      {0, rt::kPresetFF, {0, 0}, 0},        // no place for the preset
      {20, rt::kPresetShortForm, {0, 0}, 0},
      {20, rt::kPresetShortForm | rt::kPresetFF, {1, 0xFF, 0}, 0},
  };
  for (const Case& c : cases) {
    OnFreshHeap([&] {
      // Garbage where the block will lie.
      void* scratch = rt::HeapAllocate(64, 0, nullptr);
      // 0xEE makes a byte that NewString leaves unset differ from the 0 expected there.
      std::memset(scratch, 0xEE, 64);
      rt::HeapFree(scratch, 64);
      void* variable = nullptr;
      rt::NewString(&variable, c.capacity, c.flags);
      auto* block = static_cast<uint8_t*>(variable);
      ASSERT_NE(block, nullptr);
      EXPECT_EQ(std::vector<uint8_t>(block, block + c.start.size()), c.start)
          << c.capacity << " " << int{c.flags};
      // The short form starts with a length byte, so its length cannot be read as a
      // BoundedString's.
      if (!(c.flags & rt::kPresetShortForm)) {
        EXPECT_EQ(rt::BoundedStringLength(block, c.capacity), c.length) << c.capacity << " " << int{c.flags};
      }
    });
  }
}

TEST(NewString, BlocksAreTheLayoutRoundedAndReleasedAlike) {
  // Each block is larger than the capacity and a multiple of 4, with 8 as the smallest: 7 takes 12
  // bytes, 20 takes 24.
  struct Case {
    uint16_t capacity;
    uint32_t block;
  } cases[] = {{0, 8}, {1, 8}, {2, 8}, {3, 8}, {4, 8}, {7, 12}, {20, 24}, {255, 260}, {65535, 65540}};
  for (const Case& c : cases) {
    OnFreshHeap([&] {
      void* variable = nullptr;
      rt::NewString(&variable, c.capacity, 0);
      EXPECT_EQ(Top() - rt::kArenaHeaderSize, c.block) << c.capacity;
      rt::HeapAllocate(8, 0, nullptr);
      rt::DisposeString(variable, c.capacity);
      EXPECT_EQ(rt::HeapFreeBytes(), c.block) << c.capacity;
    });
  }
}

TEST(NewHeapString, CapacityAndLengthComeFromTheDescriptor) {
  OnFreshHeap([] {
    uint8_t* first = nullptr;
    rt::NewHeapString(&first, 13, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first - reinterpret_cast<uint8_t*>(rt::heapFirstArena), 0x24);  // after the descriptor
    EXPECT_EQ(rt::HeapStringDescriptor(first), rt::MakeStringDescriptor(13));
    EXPECT_EQ(rt::HeapStringCapacity(first), 13u);
    EXPECT_EQ(rt::HeapStringLength(first), 0u);
    EXPECT_EQ(first[0], 0);
    // Capacity 13 takes 4 bytes of descriptor and 16 for the string's area.
    EXPECT_EQ(Top() - rt::kArenaHeaderSize, 20u);
    uint8_t* preset = nullptr;
    rt::NewHeapString(&preset, 13, rt::kPresetFF);
    EXPECT_EQ(rt::HeapStringLength(preset), 1u);
    EXPECT_EQ(preset[0], 0xFF);
    rt::HeapAllocate(8, 0, nullptr);
    rt::DisposeHeapString(first);
    rt::DisposeHeapString(preset);
    EXPECT_EQ(rt::HeapFreeBytes(), 40u);
    EXPECT_EQ(rt::heapFirstArena->sentinelNext, rt::kArenaHeaderSize);  // one node of both blocks
  });
}

TEST(NewHeapString, CapacitiesOutOfRangeAreReportedAndRepairedTo100) {
  struct Case {
    int32_t capacity;
    int code;          // -1: accepted
    uint32_t created;  // the capacity of the string made
  } cases[] = {
      {0, rt::ExcepActualDiscriminant, 100},
      {-5, rt::ExcepActualDiscriminant, 100},
      {INT32_MIN, rt::ExcepActualDiscriminant, 100},
      {1, -1, 1},
      {32760, -1, 32760},
      {32761, rt::ExcepLocalLimit, 100},
      {INT32_MAX, rt::ExcepLocalLimit, 100},
  };
  for (const Case& c : cases) {
    OnFreshHeap([&] {
      uint8_t* first = nullptr;
      // A raise taken by Protect ends the call before it allocates. The call is then repeated
      // under ContinuingRaises, where the raise returns and a string of capacity 100 is made.
      // Capacity 0 goes through both calls, capacity 1 only through this one.
      test::Caught caught = test::Protect([&] { rt::NewHeapString(&first, c.capacity, 0); });
      EXPECT_EQ(caught.taken, c.code >= 0) << c.capacity;
      if (caught.taken) {
        EXPECT_EQ(caught.code, c.code) << c.capacity;
        EXPECT_EQ(caught.qualifier, rt::ExcepStringSizeError);
        EXPECT_EQ(caught.severity, 0);
        EXPECT_EQ(Top(), rt::kArenaHeaderSize);  // nothing was allocated before the report
        test::ContinuingRaises continuing;
        rt::NewHeapString(&first, c.capacity, 0);
        EXPECT_EQ(test::LastTrapped().code, c.code);
      }
      ASSERT_NE(first, nullptr);
      EXPECT_EQ(rt::HeapStringCapacity(first), c.created) << c.capacity;
      EXPECT_EQ(rt::HeapStringLength(first), 0u);
      EXPECT_EQ(Top() - rt::kArenaHeaderSize, 4 + rt::StringAreaSize(c.created)) << c.capacity;
    });
  }
  OnFreshHeap([] {
    uint8_t* largest = nullptr;
    rt::NewHeapString(&largest, 32760, 0);
    // 4 bytes of descriptor and 32764 of area; a capacity of 32761 is already refused.
    EXPECT_EQ(Top() - rt::kArenaHeaderSize, 32768u);  // the largest block
  });
}

TEST(NewHeapString, WithoutABlockTheVariableIsNil) {
  OnFreshHeap([] {
    // With no room left, the next string needs a new arena, which the refused reservation denies.
    rt::HeapAllocate(rt::kHeapLargestBlock, 0, nullptr);  // the first arena is full
    test::ContinuingRaises continuing;
    rt::FailServiceCall(rt::Service::Reserve, 0, rt::ERROR_NOT_ENOUGH_MEMORY);
    // Starts as a non-null value, so the nil seen afterwards must have been stored by the call.
    uint8_t* first = reinterpret_cast<uint8_t*>(&first);
    rt::NewHeapString(&first, 10, 0);
    EXPECT_EQ(first, nullptr);
    rt::FailServiceCall(rt::Service::Reserve, 0, rt::ERROR_NOT_ENOUGH_MEMORY);
    void* variable = &variable;
    rt::NewString(&variable, 10, 0);
    EXPECT_EQ(variable, nullptr);
    EXPECT_EQ(test::LastTrapped().count, 2);
    EXPECT_EQ(test::LastTrapped().code, rt::ExcepAllocationFailure);
  });
}

TEST(DisposeHeapString, ReferencesOutsideTheHeapAreRefusedWithoutReadingThem) {
  OnFreshHeap([] {
    uint8_t* kept = nullptr;
    rt::NewHeapString(&kept, 10, 0);
    uint32_t freeBefore = rt::HeapFreeBytes();
    uint8_t onTheStack[8] = {};
    uint8_t* inTheHeader = reinterpret_cast<uint8_t*>(rt::heapFirstArena) + 4;
    // The descriptor lies four bytes in front of a reference, here at 0x1000, so a disposal that
    // read it before checking the range would fault.
    auto* unmapped = reinterpret_cast<uint8_t*>(uintptr_t{0x1004});  // below every mapping
    for (uint8_t* reference : {static_cast<uint8_t*>(nullptr), onTheStack + 4, inTheHeader, unmapped}) {
      test::Caught c = test::Protect([&] { rt::DisposeHeapString(reference); });
      EXPECT_TRUE(c.taken);
      EXPECT_EQ(c.code, rt::ExcepPointer);
      EXPECT_EQ(c.severity, 0);
    }
    rt::DisposeHeapString(kept);
    test::Caught twice = test::Protect([&] { rt::DisposeHeapString(kept); });
    EXPECT_EQ(twice.code, rt::ExcepPointer);
    // Capacity 10 takes 4 + 12 = 16 bytes, counted once although disposal was tried twice.
    EXPECT_EQ(rt::HeapFreeBytes(), freeBefore + 16);
  });
}

}  // namespace
