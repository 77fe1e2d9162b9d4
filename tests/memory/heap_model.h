// A reference model of the heap, written independently of its code: per
// arena a sorted map of free blocks, the rover, top and the commit mark, and
// the rules of next fit, carving and merging over offsets.  The model test
// and the heap fuzz target drive it beside the heap.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace heapmodel {

constexpr uint32_t kSentinel = 0x18;
constexpr uint32_t kFirstBlock = 0x20;
constexpr uint32_t kEnd = 0x1000000;
constexpr uint32_t kPage = 4096;
constexpr int64_t kLargest = 0xFFFFE0;

struct ModelArena {
  std::map<uint32_t, uint32_t> free;  // offset -> size
  uint32_t rover = kSentinel;
  uint32_t top = kFirstBlock;
  uint32_t commitMark = kPage;
  uint32_t freeBytes = 0;
};

struct ModelPlace {
  size_t arena;
  uint32_t offset;
};

class Model {
 public:
  std::vector<ModelArena> arenas{1};

  static std::optional<uint32_t> Normalise(int64_t size) {
    if (size > kLargest) return std::nullopt;
    if (size <= 8) return 8;
    return static_cast<uint32_t>((size + 3) / 4 * 4);
  }

  ModelPlace Allocate(uint32_t size) {
    for (size_t i = 0;; ++i) {
      if (i == arenas.size()) arenas.emplace_back();
      ModelArena& a = arenas[i];
      if (size <= a.freeBytes)
        if (std::optional<uint32_t> found = NextFit(a, size)) return {i, *found};
      if (a.top + uint64_t{size} <= kEnd) {
        uint32_t block = a.top;
        a.top += size;
        if (a.top >= a.commitMark) {
          uint64_t more = (uint64_t{a.top} - a.commitMark + 4 + kPage - 1) / kPage * kPage;
          a.commitMark = static_cast<uint32_t>(std::min<uint64_t>(kEnd, a.commitMark + more));
        }
        return {i, block};
      }
    }
  }

  // Whether [offset, offset + size) of arena `i` may be released.
  bool MayRelease(size_t i, uint32_t offset, uint32_t size) const {
    const ModelArena& a = arenas[i];
    if (offset < kFirstBlock || offset >= a.top || offset % 4 != 0) return false;
    uint64_t end = uint64_t{offset} + size;
    if (end > a.top) return false;
    auto upper = a.free.lower_bound(offset);
    if (upper != a.free.end() && upper->first < end) return false;
    if (upper != a.free.begin()) {
      auto lower = std::prev(upper);
      if (uint64_t{lower->first} + lower->second > offset) return false;
    }
    return true;
  }

  void Release(size_t i, uint32_t offset, uint32_t size) {
    ModelArena& a = arenas[i];
    uint32_t node = offset, merged = size;
    auto upper = a.free.lower_bound(offset);
    if (upper != a.free.begin()) {
      auto lower = std::prev(upper);
      if (lower->first + lower->second == offset) {
        node = lower->first;
        merged += lower->second;
      }
    }
    if (upper != a.free.end() && upper->first == offset + size) {
      if (a.rover == upper->first) a.rover = node;
      merged += upper->second;
      a.free.erase(upper);
    }
    a.free[node] = merged;
    a.freeBytes += size;
  }

 private:
  // Round the circle (the sentinel first) from the node after the rover up
  // to the rover itself: the nodes above the rover, then those from the
  // start up to the rover (the sentinel holds nothing to take).
  static std::optional<uint32_t> NextFit(ModelArena& a, uint32_t size) {
    auto above = a.free.count(a.rover) != 0 ? a.free.upper_bound(a.rover) : a.free.begin();
    for (int lap = 0; lap < 2; ++lap) {
      auto from = lap == 0 ? above : a.free.begin();
      auto to = lap == 0 ? a.free.end() : above;
      for (auto it = from; it != to; ++it) {
        auto [node, nodeSize] = *it;
        if (nodeSize == size) {
          auto next = std::next(it);
          a.rover = next == a.free.end() ? kSentinel : next->first;
          a.free.erase(it);
          a.freeBytes -= size;
          return node;
        }
        if (nodeSize >= size + 8) {
          it->second = nodeSize - size;
          a.rover = node;
          a.freeBytes -= size;
          return node + nodeSize - size;
        }
      }
    }
    return std::nullopt;
  }
};

}  // namespace heapmodel
