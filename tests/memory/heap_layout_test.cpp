// Layouts of free blocks that the heap's index treats apart, each built by
// the heap and by the reference model from the same steps: several free
// blocks in one 64-byte segment, a block 4 bytes larger than asked (which
// cannot be split), blocks of 128 KB and more (whose size the index does not
// hold exactly), and merges that move an arena's largest block.  Every
// address handed out and the free list after every step must agree.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "heap_fixture.h"
#include "heap_model.h"

namespace heaptest {
namespace {

// One step: allocate `size` bytes (slot = the block's name), or release the
// block in `slot` (size 0).
struct Step {
  int slot;
  uint32_t size;
};

struct LayoutCase {
  const char* name;
  std::vector<Step> steps;
};

Step Take(int slot, uint32_t size) { return {slot, size}; }
Step Free(int slot) { return {slot, 0}; }

constexpr uint32_t kKilo = 1024;

const LayoutCase kLayouts[] = {
    {"two free blocks in a segment, the first fits",
     {Take(0, 32), Take(1, 12), Take(2, 8), Take(3, 8), Take(4, 40), Take(5, 8), Free(1), Free(3), Take(6, 8),
      Take(7, 8), Take(8, 8)}},
    {"the largest block of a segment is 4 bytes too large, a smaller one fits",
     {Take(0, 16), Take(1, 20), Take(2, 8), Take(3, 16), Take(4, 8), Free(1), Free(3), Take(5, 16), Take(6, 16)}},
    {"a block 4 bytes larger than asked is passed over",
     {Take(0, 28), Take(1, 8), Take(2, 24), Take(3, 8), Take(4, 64), Take(5, 8), Free(0), Free(2), Free(4),
      Take(6, 24), Take(7, 24), Take(8, 24)}},
    {"a block of 128 KB and more shrinks below it and is taken whole",
     {Take(0, 200 * kKilo), Take(1, 8), Free(0), Take(2, 40 * kKilo), Take(3, 40 * kKilo), Take(4, 8),
      Take(5, 120 * kKilo - 4 * kKilo), Take(6, 4 * kKilo), Take(7, 8)}},
    {"among large blocks the first that can give the size",
     {Take(0, 140 * kKilo), Take(1, 8), Take(2, 300 * kKilo), Take(3, 8), Take(4, 150 * kKilo), Take(5, 8),
      Free(0), Free(2), Free(4), Take(6, 200 * kKilo), Take(7, 145 * kKilo), Take(8, 140 * kKilo)}},
    {"merges on both sides move the largest block",
     {Take(0, 64), Take(1, 2 * kKilo), Take(2, 64), Take(3, 20 * kKilo), Take(4, 64), Take(5, 8), Free(1),
      Free(3), Free(2), Take(6, 22 * kKilo + 64), Take(7, 2 * kKilo), Free(0), Free(4), Take(8, 64),
      Take(9, 68)}},
    {"a split that leaves the segment's other block the largest",
     {Take(0, 8), Take(1, 40), Take(2, 8), Take(3, 12), Take(4, 8), Free(1), Free(3), Take(5, 32), Take(6, 12),
      Take(7, 8), Take(8, 8)}},
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

class HeapLayout : public HeapTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(HeapLayout, AgreesWithTheModel) {
  OnFreshHeap([&] {
    heapmodel::Model model;
    std::map<int, std::pair<void*, uint32_t>> blocks;
    int step = 0;
    for (const Step& s : GetParam().steps) {
      SCOPED_TRACE(step++);
      if (s.size != 0) {
        void* block = Allocate(static_cast<int32_t>(s.size));
        heapmodel::ModelPlace expected = model.Allocate(s.size);
        ASSERT_EQ(Locate(block), (Place{static_cast<int>(expected.arena), expected.offset}));
        blocks[s.slot] = {block, s.size};
      } else {
        auto [block, size] = blocks.at(s.slot);
        rt::HeapFree(block, static_cast<int32_t>(size));
        model.Release(0, Offset(block), size);
        blocks.erase(s.slot);
      }
      FreeList expected(model.arenas[0].free.begin(), model.arenas[0].free.end());
      ASSERT_EQ(FreeBlocks(rt::heapFirstArena), expected);
      ASSERT_EQ(rt::heapFirstArena->rover, model.arenas[0].rover);
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Cases, HeapLayout, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) {
                           return "Layout" + std::to_string(info.index);
                         });

}  // namespace
}  // namespace heaptest
