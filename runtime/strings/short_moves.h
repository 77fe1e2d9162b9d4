// Moves of a few bytes without a call: every byte is read before any is
// written, so the two places may overlap in either direction, as with
// memmove.  Strings and fields are mostly short; a long move is memmove's.
#pragma once

#include <cstdint>

namespace rt {

struct Bytes16 {
  uint64_t low, high;
};

// The longest move of MoveShortBytes.
inline constexpr uint32_t kShortMove = 64;

// A move of at most kShortMove bytes.
[[gnu::always_inline]] inline void MoveShortBytes(void* to, const void* from, uint32_t count) {
  auto* d = static_cast<uint8_t*>(to);
  auto* s = static_cast<const uint8_t*>(from);
  // Two reads of one width from the start and the end, overlapping in the
  // middle, then the two writes.
  if (count <= 16) {
    if (count >= 8) {
      uint64_t a, b;
      __builtin_memcpy(&a, s, 8);
      __builtin_memcpy(&b, s + count - 8, 8);
      __builtin_memcpy(d, &a, 8);
      __builtin_memcpy(d + count - 8, &b, 8);
    } else if (count >= 4) {
      uint32_t a, b;
      __builtin_memcpy(&a, s, 4);
      __builtin_memcpy(&b, s + count - 4, 4);
      __builtin_memcpy(d, &a, 4);
      __builtin_memcpy(d + count - 4, &b, 4);
    } else if (count > 0) {
      uint8_t a = s[0], b = s[count >> 1], c = s[count - 1];
      d[0] = a;
      d[count >> 1] = b;
      d[count - 1] = c;
    }
  } else if (count <= 32) {
    Bytes16 a, b;
    __builtin_memcpy(&a, s, 16);
    __builtin_memcpy(&b, s + count - 16, 16);
    __builtin_memcpy(d, &a, 16);
    __builtin_memcpy(d + count - 16, &b, 16);
  } else {
    Bytes16 a, b, c, e;
    __builtin_memcpy(&a, s, 16);
    __builtin_memcpy(&b, s + 16, 16);
    __builtin_memcpy(&c, s + count - 32, 16);
    __builtin_memcpy(&e, s + count - 16, 16);
    __builtin_memcpy(d, &a, 16);
    __builtin_memcpy(d + 16, &b, 16);
    __builtin_memcpy(d + count - 32, &c, 16);
    __builtin_memcpy(d + count - 16, &e, 16);
  }
}

// A move of any length.
[[gnu::always_inline]] inline void MoveBytes(void* to, const void* from, uint32_t count) {
  if (count <= kShortMove)
    MoveShortBytes(to, from, count);
  else
    __builtin_memmove(to, from, count);
}

}  // namespace rt
