// The heap against a reference model: an independent description of the
// free lists (a sorted map of free blocks per arena, the rover, top and the
// commit mark) driven by random allocations and releases, valid and not.
// After every operation the addresses, the raised exceptions and the whole
// state of every arena must agree.

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <vector>

#include "exceptions/exception_codes.h"
#include "heap_fixture.h"
#include "heap_model.h"

namespace heaptest {
namespace {

using heapmodel::kEnd;
using heapmodel::kFirstBlock;
using heapmodel::Model;
using heapmodel::ModelArena;
using heapmodel::ModelPlace;

struct LiveBlock {
  char* address;
  int64_t requested;  // the size the allocation was given
  uint32_t size;      // normalised
  uint8_t tag;
};

constexpr size_t kTagBytes = 16;

void Tag(const LiveBlock& b) {
  size_t n = std::min<size_t>(kTagBytes, b.size);
  std::memset(b.address, b.tag, n);
  std::memset(b.address + b.size - n, b.tag, n);
}

bool TagIntact(const LiveBlock& b) {
  size_t n = std::min<size_t>(kTagBytes, b.size);
  for (size_t k = 0; k < n; ++k)
    if (static_cast<uint8_t>(b.address[k]) != b.tag ||
        static_cast<uint8_t>(b.address[b.size - 1 - k]) != b.tag)
      return false;
  return true;
}

class HeapModel : public HeapTest, public ::testing::WithParamInterface<uint32_t> {
 protected:
  static constexpr int kOperations = 12000;

  std::mt19937 random_{GetParam()};
  Model model_;
  std::vector<LiveBlock> live_;
  std::vector<std::pair<char*, uint32_t>> released_;
  int step_ = 0;
  int performed_ = 0;  // operations run (a step may find no candidate)
  int invalidReleases_ = 0;
  int refusedAllocations_ = 0;

  uint32_t Pick(uint32_t low, uint32_t high) {
    return std::uniform_int_distribution<uint32_t>(low, high)(random_);
  }
  bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }

  int64_t RandomSize() {
    static const int64_t specials[] = {0, 1, 8, 9, -1, -100, INT_MIN, 12, 16};
    double r = std::uniform_real_distribution<double>(0, 1)(random_);
    if (r < 0.05) return specials[Pick(0, std::size(specials) - 1)];
    if (r < 0.75) return Pick(1, 128);
    if (r < 0.93) return Pick(129, 4096);
    if (r < 0.975) return Pick(4097, 65536);
    if (r < 0.99) return Pick(1u << 20, 6u << 20);
    return Pick(0xFFFFE1, INT_MAX);
  }

  // The model arena whose used part holds `address`, located with the real
  // arena starts and the model's own `top`.
  std::optional<size_t> ModelArenaOf(const char* address) {
    std::vector<rt::HeapArena*> real = Arenas();
    for (size_t i = 0; i < model_.arenas.size() && i < real.size(); ++i) {
      const char* base = rt::ArenaBase(real[i]);
      if (address >= base + kFirstBlock && address < base + model_.arenas[i].top) return i;
    }
    return std::nullopt;
  }

  void Compare() {
    std::vector<rt::HeapArena*> real = Arenas();
    ASSERT_EQ(real.size(), model_.arenas.size()) << "step " << step_;
    uint32_t total = 0;
    for (size_t i = 0; i < real.size(); ++i) {
      const ModelArena& m = model_.arenas[i];
      const rt::HeapArena& r = *real[i];
      ASSERT_EQ(r.top, m.top) << "arena " << i << " step " << step_;
      ASSERT_EQ(r.rover, m.rover) << "arena " << i << " step " << step_;
      ASSERT_EQ(r.freeBytes, m.freeBytes) << "arena " << i << " step " << step_;
      ASSERT_EQ(r.commitMark, m.commitMark) << "arena " << i << " step " << step_;
      ASSERT_EQ(r.end, kEnd);
      ASSERT_EQ(FreeBlocks(real[i]), FreeList(m.free.begin(), m.free.end()))
          << "arena " << i << " step " << step_;
      total += m.freeBytes;
    }
    ASSERT_EQ(rt::HeapFreeBytes(), total) << "step " << step_;
  }

  void AllocateOne(bool direct) {
    int64_t requested = direct ? 8 + 4 * int64_t{Pick(0, 64)} : RandomSize();
    if (direct && Chance(0.01)) requested = 0xFFFFE4;
    uint8_t clear = Chance(0.3) ? 1 : 0;
    std::optional<uint32_t> size = Model::Normalise(requested);
    if (size && *size > 65536) clear = 0;  // keeps the touched memory small
    char* block = nullptr;
    ++performed_;
    Raised raised = Outcome([&] {
      void* variable = nullptr;
      if (direct)
        rt::HeapAllocateExact(static_cast<uint32_t>(requested), clear, &variable);
      else
        rt::HeapAllocate(static_cast<int32_t>(requested), clear, &variable);
      block = static_cast<char*>(variable);
    });
    if (!size) {
      ASSERT_EQ(raised, Exception(rt::ExcepAllocationFailure, 0, 0))
          << "step " << step_ << " size " << requested;
      ++refusedAllocations_;
      return;
    }
    ASSERT_EQ(raised, Nothing()) << "step " << step_ << " size " << requested;
    ModelPlace expected = model_.Allocate(*size);
    ASSERT_EQ(Locate(block), (Place{static_cast<int>(expected.arena), expected.offset}))
        << "step " << step_ << " size " << requested;
    if (clear) {
      for (uint32_t k = 0; k < *size; ++k) ASSERT_EQ(block[k], 0) << "step " << step_;
    }
    LiveBlock b{block, requested, *size, static_cast<uint8_t>(step_ | 1)};
    Tag(b);
    live_.push_back(b);
  }

  void ReleaseLive() {
    size_t index = Pick(0, static_cast<uint32_t>(live_.size() - 1));
    LiveBlock b = live_[index];
    live_[index] = live_.back();
    live_.pop_back();
    ASSERT_TRUE(TagIntact(b)) << "step " << step_ << ": a block was overwritten";
    bool direct = Chance(0.5);
    ++performed_;
    Raised raised = Outcome([&] {
      if (direct)
        rt::HeapFreeExact(b.address, b.size);
      else
        rt::HeapFree(b.address, static_cast<int32_t>(b.requested));
    });
    ASSERT_EQ(raised, Nothing()) << "step " << step_;
    std::optional<size_t> arena = ModelArenaOf(b.address);
    ASSERT_TRUE(arena.has_value());
    uint32_t offset = static_cast<uint32_t>(b.address - rt::ArenaBase(Arenas()[*arena]));
    ASSERT_TRUE(model_.MayRelease(*arena, offset, b.size)) << "step " << step_;
    model_.Release(*arena, offset, b.size);
    released_.emplace_back(b.address, b.size);
    if (released_.size() > 64) released_.erase(released_.begin());
  }

  // A release that the model refuses: the heap must raise and stay as it
  // was.  Candidates the model would accept are not tried.
  void ReleaseInvalid() {
    char* address = nullptr;
    uint32_t size = 8;
    int onTheStack = 0;
    switch (Pick(0, 4)) {
      case 0:  // a block released before
        if (released_.empty()) return;
        std::tie(address, size) = released_[Pick(0, static_cast<uint32_t>(released_.size() - 1))];
        break;
      case 1: {  // anywhere near the used part of an arena
        size_t i = Pick(0, static_cast<uint32_t>(model_.arenas.size() - 1));
        uint32_t offset = Pick(0, model_.arenas[i].top + 64);
        if (Chance(0.8)) offset &= ~3u;
        address = rt::ArenaBase(Arenas()[i]) + offset;
        size = 8 + 4 * Pick(0, 40);
        break;
      }
      case 2:  // a live block with a size reaching into its neighbour
        if (live_.empty()) return;
        {
          const LiveBlock& b = live_[Pick(0, static_cast<uint32_t>(live_.size() - 1))];
          address = b.address;
          size = b.size + 4 * Pick(1, 64);
        }
        break;
      case 3:  // a live block off the 4-byte grid
        if (live_.empty()) return;
        address = live_[Pick(0, static_cast<uint32_t>(live_.size() - 1))].address + Pick(1, 3);
        break;
      case 4:  // outside every arena
        address = reinterpret_cast<char*>(&onTheStack);
        break;
    }
    std::optional<size_t> arena = ModelArenaOf(address);
    if (arena) {
      uint32_t offset = static_cast<uint32_t>(address - rt::ArenaBase(Arenas()[*arena]));
      if (model_.MayRelease(*arena, offset, size)) return;
    }
    bool direct = Chance(0.5);
    ++performed_;
    Raised raised = Outcome([&] {
      if (direct)
        rt::HeapFreeExact(address, size);
      else
        rt::HeapFree(address, static_cast<int32_t>(size));
    });
    ASSERT_EQ(raised, Exception(rt::ExcepPointer, 0, 0)) << "step " << step_;
    ++invalidReleases_;
  }

  void Step() {
    double r = std::uniform_real_distribution<double>(0, 1)(random_);
    double allocate = live_.size() < 50 ? 0.7 : live_.size() > 400 ? 0.2 : 0.45;
    if (live_.empty() || r < allocate) {
      AllocateOne(Chance(0.25));
    } else if (r < allocate + 0.35) {
      ReleaseLive();
    } else {
      ReleaseInvalid();
    }
  }
};

TEST_P(HeapModel, AgreesWithTheReference) {
  OnFreshHeap([&] {
    for (step_ = 0; step_ < kOperations; ++step_) {
      Step();
      if (HasFatalFailure()) return;
      Compare();
      if (HasFatalFailure()) return;
    }
    // The run must have reached the paths it is meant to cover.
    EXPECT_GE(performed_, 10000);
    EXPECT_GE(model_.arenas.size(), 2u);
    EXPECT_GT(invalidReleases_, 500);
    EXPECT_GT(refusedAllocations_, 10);
    std::printf("%d operations, %zu arenas, %d invalid releases, %d refused allocations\n", performed_,
                model_.arenas.size(), invalidReleases_, refusedAllocations_);
  });
}

INSTANTIATE_TEST_SUITE_P(Seeds, HeapModel, ::testing::Values(20240611u, 7u));

}  // namespace
}  // namespace heaptest
