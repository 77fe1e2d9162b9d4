// Reading a HeapString (or a StringTemp seen from its first character): the
// descriptor in the four bytes before the first character holds the capacity
// K in its low half and the area size in its high half; the 16-bit free count
// follows the K characters.
#pragma once

#include <cstdint>

#include "strings/string_layouts.h"

namespace rt {

[[gnu::always_inline]] inline uint32_t HeapStringDescriptor(const uint8_t* first) {
  return LoadDescriptor(first - 4);
}

[[gnu::always_inline]] inline uint32_t HeapStringCapacity(const uint8_t* first) {
  return DescriptorCount(HeapStringDescriptor(first));
}

[[gnu::always_inline]] inline uint32_t HeapStringLength(const uint8_t* first) {
  return BoundedStringLength(first, HeapStringCapacity(first));
}

}  // namespace rt
