// B4: the heap against malloc/free.  Blocks of mixed sizes, 8 to 256 bytes;
// releases in allocation order, in reverse order and in random order with
// N blocks live; and the cost of one allocation and release with F free
// blocks on the list that cannot hold it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <random>
#include <vector>

#include "bench_stack.h"
#include "lifecycle/frames.h"
#include "memory/heap.h"
#include "memory/heap_arena.h"

namespace {

constexpr size_t kMillion = 1000000;

std::vector<int32_t> MixedSizes(size_t count) {
  std::mt19937 random(29);
  std::uniform_int_distribution<int32_t> size(8, 256);
  std::vector<int32_t> sizes(count);
  for (auto& s : sizes) s = size(random);
  return sizes;
}

const std::vector<int32_t>& Sizes() {
  static const std::vector<int32_t> sizes = MixedSizes(kMillion);
  return sizes;
}

std::vector<size_t> Shuffled(size_t count) {
  std::vector<size_t> order(count);
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), std::mt19937(31));
  return order;
}

// The number of blocks on the free lists of all arenas.
size_t FreeBlockCount() {
  size_t count = 0;
  for (rt::HeapArena* arena = rt::heapFirstArena; arena != nullptr; arena = rt::NextArena(arena))
    for (uint32_t node = rt::NodeNext(arena, rt::kSentinel); node != rt::kSentinel; node = rt::NodeNext(arena, node))
      ++count;
  return count;
}

enum class Order { Allocation, Reverse, Random };

struct RuntimeHeap {
  static void* Allocate(int32_t size) { return rt::HeapAllocate(size, 0, nullptr); }
  static void Release(void* block, int32_t size) { rt::HeapFree(block, size); }
};

struct LibcHeap {
  static void* Allocate(int32_t size) { return std::malloc(static_cast<size_t>(size)); }
  static void Release(void* block, int32_t) { std::free(block); }
};

// Allocates `count` blocks, then releases them in `order`.
template <class Heap>
void Cycle(std::vector<void*>& blocks, const std::vector<int32_t>& sizes, const std::vector<size_t>& order,
           size_t count) {
  for (size_t k = 0; k < count; ++k) blocks[k] = Heap::Allocate(sizes[k]);
  for (size_t k = 0; k < count; ++k) Heap::Release(blocks[order[k]], sizes[order[k]]);
}

std::vector<size_t> OrderOf(Order order, size_t count) {
  std::vector<size_t> indices(count);
  std::iota(indices.begin(), indices.end(), 0);
  if (order == Order::Reverse) std::reverse(indices.begin(), indices.end());
  if (order == Order::Random) indices = Shuffled(count);
  return indices;
}

// The free blocks that the releases of one runtime cycle walk past: the
// mean and the largest count on the lists, sampled 100 times.
void CountFreeBlocks(benchmark::State& state, const std::vector<size_t>& order, size_t count) {
  const auto& sizes = Sizes();
  std::vector<void*> blocks(count);
  for (size_t k = 0; k < count; ++k) blocks[k] = RuntimeHeap::Allocate(sizes[k]);
  size_t step = std::max<size_t>(1, count / 100);
  double sum = 0;
  size_t samples = 0, largest = 0;
  for (size_t k = 0; k < count; ++k) {
    RuntimeHeap::Release(blocks[order[k]], sizes[order[k]]);
    if (k % step == 0) {
      size_t n = FreeBlockCount();
      sum += static_cast<double>(n);
      largest = std::max(largest, n);
      ++samples;
    }
  }
  state.counters["free_mean"] = sum / static_cast<double>(samples);
  state.counters["free_max"] = static_cast<double>(largest);
}

RT_PROCEDURE void RuntimeCycles(benchmark::State& state, Order order, size_t count) {
  RT_ENTER(frame, rt::kStandardMarker);
  const auto& sizes = Sizes();
  std::vector<size_t> indices = OrderOf(order, count);
  std::vector<void*> blocks(count);
  for (auto _ : state) Cycle<RuntimeHeap>(blocks, sizes, indices, count);
  CountFreeBlocks(state, indices, count);
  RT_LEAVE(frame);
}

template <Order order>
void B4_runtime(benchmark::State& state) {
  auto count = static_cast<size_t>(state.range(0));
  bench::OnBenchStack([&] { RuntimeCycles(state, order, count); });
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 2 * count));
}

template <Order order>
void B4_peer(benchmark::State& state) {
  auto count = static_cast<size_t>(state.range(0));
  const auto& sizes = Sizes();
  std::vector<size_t> indices = OrderOf(order, count);
  std::vector<void*> blocks(count);
  for (auto _ : state) Cycle<LibcHeap>(blocks, sizes, indices, count);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 2 * count));
}

void B4_InOrder_runtime(benchmark::State& s) { B4_runtime<Order::Allocation>(s); }
void B4_InOrder_peer(benchmark::State& s) { B4_peer<Order::Allocation>(s); }
void B4_Reverse_runtime(benchmark::State& s) { B4_runtime<Order::Reverse>(s); }
void B4_Reverse_peer(benchmark::State& s) { B4_peer<Order::Reverse>(s); }
void B4_Random_runtime(benchmark::State& s) { B4_runtime<Order::Random>(s); }
void B4_Random_peer(benchmark::State& s) { B4_peer<Order::Random>(s); }

// F free 16-byte blocks between live ones, then a 64-byte block allocated
// and released: next fit looks at every free block before it carves, and
// the release walks the address-ordered list to the block's place.
void* volatile blockSlot;

template <class Heap>
void WithFreeBlocks(benchmark::State& state) {
  auto freeBlocks = static_cast<size_t>(state.range(0));
  std::vector<void*> blocks(2 * freeBlocks);
  for (auto& b : blocks) b = Heap::Allocate(16);
  for (size_t k = 0; k < blocks.size(); k += 2) Heap::Release(blocks[k], 16);
  for (auto _ : state) {
    // Through a volatile slot: with the sanitizers, DoNotOptimize lost the
    // pointer between the two calls here.
    blockSlot = Heap::Allocate(64);
    Heap::Release(blockSlot, 64);
  }
  for (size_t k = 1; k < blocks.size(); k += 2) Heap::Release(blocks[k], 16);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 2));
}

RT_PROCEDURE void RuntimeWithFreeBlocks(benchmark::State& state) {
  RT_ENTER(frame, rt::kStandardMarker);
  WithFreeBlocks<RuntimeHeap>(state);
  RT_LEAVE(frame);
}

void B4_FreeListWalk_runtime(benchmark::State& state) {
  bench::OnBenchStack([&] { RuntimeWithFreeBlocks(state); });
}
void B4_FreeListWalk_peer(benchmark::State& state) { WithFreeBlocks<LibcHeap>(state); }

}  // namespace

BENCHMARK(B4_InOrder_runtime)->Arg(kMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(B4_InOrder_peer)->Arg(kMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(B4_Reverse_runtime)->Arg(kMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(B4_Reverse_peer)->Arg(kMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(B4_Random_runtime)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(B4_Random_peer)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(B4_FreeListWalk_runtime)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(B4_FreeListWalk_peer)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000);
