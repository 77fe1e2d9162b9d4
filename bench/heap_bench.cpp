// B4: the heap against malloc/free, and against jemalloc and mimalloc when
// they are installed (loaded at run time, so that malloc stays glibc's).
// Blocks of mixed sizes, 8 to 256 bytes.  Cycles: N blocks allocated, then
// released in allocation order, in reverse order or in random order.
// Churn: N blocks live, one released at random and one allocated in its
// place.  And the cost of one allocation and release with F free blocks on
// the list that cannot hold it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench_stack.h"
#include "loaded_allocator.h"
#include "frames/frames.h"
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

using bench::Jemalloc;
using bench::LoadedAllocator;
using bench::Mimalloc;

template <const LoadedAllocator* (*Which)()>
struct LoadedHeap {
  static void* Allocate(int32_t size) { return Which()->allocate(static_cast<size_t>(size)); }
  static void Release(void* block, int32_t) { Which()->release(block); }
  static bool Available() { return Which() != nullptr; }
};
using JemallocHeap = LoadedHeap<Jemalloc>;
using MimallocHeap = LoadedHeap<Mimalloc>;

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

template <class Heap>
bool Missing(benchmark::State& state, const char* name) {
  if constexpr (requires { Heap::Available(); }) {
    if (!Heap::Available()) {
      state.SkipWithError((std::string(name) + " is not installed (libjemalloc-dev, libmimalloc-dev)").c_str());
      return true;
    }
  }
  return false;
}

template <Order order, class Heap>
void B4_peer(benchmark::State& state, const char* name) {
  if (Missing<Heap>(state, name)) return;
  auto count = static_cast<size_t>(state.range(0));
  const auto& sizes = Sizes();
  std::vector<size_t> indices = OrderOf(order, count);
  std::vector<void*> blocks(count);
  for (auto _ : state) Cycle<Heap>(blocks, sizes, indices, count);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 2 * count));
}

void B4_InOrder_runtime(benchmark::State& s) { B4_runtime<Order::Allocation>(s); }
void B4_InOrder_peer(benchmark::State& s) { B4_peer<Order::Allocation, LibcHeap>(s, "glibc"); }
void B4_Reverse_runtime(benchmark::State& s) { B4_runtime<Order::Reverse>(s); }
void B4_Reverse_peer(benchmark::State& s) { B4_peer<Order::Reverse, LibcHeap>(s, "glibc"); }
void B4_Random_runtime(benchmark::State& s) { B4_runtime<Order::Random>(s); }
void B4_Random_peer(benchmark::State& s) { B4_peer<Order::Random, LibcHeap>(s, "glibc"); }
void B4_Random_peer_jemalloc(benchmark::State& s) { B4_peer<Order::Random, JemallocHeap>(s, "jemalloc"); }
void B4_Random_peer_mimalloc(benchmark::State& s) { B4_peer<Order::Random, MimallocHeap>(s, "mimalloc"); }

// Churn: N blocks live; each iteration releases one chosen at random and
// allocates one of a random size in its place.  The choices come from a
// fixed-seed stream, the same for every heap.
struct ChurnStream {
  std::vector<uint32_t> slots;
  std::vector<int32_t> sizes;
};

const ChurnStream& Churns(size_t live) {
  constexpr size_t kLength = size_t{1} << 20;
  static std::vector<std::pair<size_t, ChurnStream>> made;
  for (const auto& [count, stream] : made)
    if (count == live) return stream;
  std::mt19937 random(37);
  std::uniform_int_distribution<uint32_t> slot(0, static_cast<uint32_t>(live - 1));
  std::uniform_int_distribution<int32_t> size(8, 256);
  ChurnStream stream;
  stream.slots.resize(kLength);
  stream.sizes.resize(kLength);
  for (size_t k = 0; k < kLength; ++k) {
    stream.slots[k] = slot(random);
    stream.sizes[k] = size(random);
  }
  made.emplace_back(live, std::move(stream));
  return made.back().second;
}

template <class Heap>
void Churn(benchmark::State& state) {
  auto live = static_cast<size_t>(state.range(0));
  const ChurnStream& stream = Churns(live);
  const auto& initial = Sizes();
  std::vector<void*> blocks(live);
  std::vector<int32_t> sizes(initial.begin(), initial.begin() + static_cast<std::ptrdiff_t>(live));
  for (size_t k = 0; k < live; ++k) blocks[k] = Heap::Allocate(sizes[k]);
  size_t step = 0;
  size_t mask = stream.slots.size() - 1;
  for (auto _ : state) {
    uint32_t slot = stream.slots[step];
    Heap::Release(blocks[slot], sizes[slot]);
    sizes[slot] = stream.sizes[step];
    blocks[slot] = Heap::Allocate(sizes[slot]);
    step = (step + 1) & mask;
  }
  for (size_t k = 0; k < live; ++k) Heap::Release(blocks[k], sizes[k]);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 2));
}

// Runs `body` with the runtime's heap inside a compiled procedure's frame
// on a runtime stack.
RT_PROCEDURE void InCompiledFrame(benchmark::State& state, void (*body)(benchmark::State&)) {
  RT_ENTER(frame, rt::kStandardMarker);
  body(state);
  RT_LEAVE(frame);
}

void OnRuntimeStack(benchmark::State& state, void (*body)(benchmark::State&)) {
  bench::OnBenchStack([&] { InCompiledFrame(state, body); });
}

void B4_Churn_runtime(benchmark::State& state) { OnRuntimeStack(state, Churn<RuntimeHeap>); }
void B4_Churn_peer(benchmark::State& state) { Churn<LibcHeap>(state); }
void B4_Churn_peer_jemalloc(benchmark::State& state) {
  if (!Missing<JemallocHeap>(state, "jemalloc")) Churn<JemallocHeap>(state);
}
void B4_Churn_peer_mimalloc(benchmark::State& state) {
  if (!Missing<MimallocHeap>(state, "mimalloc")) Churn<MimallocHeap>(state);
}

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

void B4_FreeListWalk_runtime(benchmark::State& state) { OnRuntimeStack(state, WithFreeBlocks<RuntimeHeap>); }
void B4_FreeListWalk_peer(benchmark::State& state) { WithFreeBlocks<LibcHeap>(state); }

}  // namespace

BENCHMARK(B4_InOrder_runtime)->Arg(kMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(B4_InOrder_peer)->Arg(kMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(B4_Reverse_runtime)->Arg(kMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(B4_Reverse_peer)->Arg(kMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(B4_Random_runtime)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(kMillion)->Unit(benchmark::kMicrosecond);
BENCHMARK(B4_Random_peer)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(kMillion)->Unit(benchmark::kMicrosecond);
BENCHMARK(B4_Random_peer_jemalloc)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(kMillion)->Unit(benchmark::kMicrosecond);
BENCHMARK(B4_Random_peer_mimalloc)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(kMillion)->Unit(benchmark::kMicrosecond);
BENCHMARK(B4_Churn_runtime)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(kMillion);
BENCHMARK(B4_Churn_peer)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(kMillion);
BENCHMARK(B4_Churn_peer_jemalloc)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(kMillion);
BENCHMARK(B4_Churn_peer_mimalloc)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(kMillion);
BENCHMARK(B4_FreeListWalk_runtime)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(B4_FreeListWalk_peer)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000);
