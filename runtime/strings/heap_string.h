// Reading a HeapString (or a StringTemp seen from its first character): the
// descriptor in the four bytes before the first character holds the capacity
// K in its low half; the 16-bit free count follows the K characters.
#pragma once

#include <cstdint>

namespace rt {

[[gnu::always_inline]] inline uint32_t HeapStringCapacity(const uint8_t* first) {
  uint32_t descriptor;
  __builtin_memcpy(&descriptor, first - 4, sizeof descriptor);
  return descriptor & 0xFFFF;
}

[[gnu::always_inline]] inline uint32_t HeapStringLength(const uint8_t* first) {
  uint32_t capacity = HeapStringCapacity(first);
  uint16_t freeCount;
  __builtin_memcpy(&freeCount, first + capacity, sizeof freeCount);
  return freeCount > capacity ? 0 : capacity - freeCount;
}

}  // namespace rt
