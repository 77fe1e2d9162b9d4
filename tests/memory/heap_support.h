// Looking into the heap from tests: the arenas in creation order, where a
// block lies and the free list as the arena holds it.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "memory/heap_arena.h"

namespace heaptest {

inline std::vector<rt::HeapArena*> Arenas() {
  std::vector<rt::HeapArena*> arenas;
  for (rt::HeapArena* a = rt::heapFirstArena; a != nullptr; a = rt::NextArena(a)) arenas.push_back(a);
  return arenas;
}

inline char* Base(int arena) { return rt::ArenaBase(Arenas().at(arena)); }

struct Place {
  int arena = -1;  // creation number, -1 in no arena
  uint32_t offset = 0;
  bool operator==(const Place&) const = default;
};

inline Place Locate(const void* p) {
  auto at = reinterpret_cast<uintptr_t>(p);
  std::vector<rt::HeapArena*> arenas = Arenas();
  for (size_t i = 0; i < arenas.size(); ++i) {
    auto base = reinterpret_cast<uintptr_t>(arenas[i]);
    if (at >= base && at < base + rt::kArenaSize)
      return {static_cast<int>(i), static_cast<uint32_t>(at - base)};
  }
  return {};
}

inline void* At(Place place) { return Base(place.arena) + place.offset; }

// (offset, size) of every free block, from the sentinel in list order.
using FreeList = std::vector<std::pair<uint32_t, uint32_t>>;
inline FreeList FreeBlocks(const rt::HeapArena* arena) {
  FreeList blocks;
  for (uint32_t node = rt::NodeNext(arena, rt::kSentinel); node != rt::kSentinel && blocks.size() < 100000;
       node = rt::NodeNext(arena, node))
    blocks.emplace_back(node, rt::NodeSize(arena, node));
  return blocks;
}

}  // namespace heaptest
