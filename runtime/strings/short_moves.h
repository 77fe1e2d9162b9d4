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

// A move of `count` bytes, sizeof(Word) to twice that: two reads of one
// word from the start and the end, overlapping in the middle, then the two
// writes.
template <class Word>
[[gnu::always_inline]] inline void MoveBothEnds(uint8_t* d, const uint8_t* s, uint32_t count) {
  Word a, b;
  __builtin_memcpy(&a, s, sizeof a);
  __builtin_memcpy(&b, s + count - sizeof b, sizeof b);
  __builtin_memcpy(d, &a, sizeof a);
  __builtin_memcpy(d + count - sizeof b, &b, sizeof b);
}

// A move of at most kShortMove bytes.
[[gnu::always_inline]] inline void MoveShortBytes(void* to, const void* from, uint32_t count) {
  auto* d = static_cast<uint8_t*>(to);
  auto* s = static_cast<const uint8_t*>(from);
  if (count <= 16) {
    if (count >= 8) {
      MoveBothEnds<uint64_t>(d, s, count);
    } else if (count >= 4) {
      MoveBothEnds<uint32_t>(d, s, count);
    } else if (count > 0) {
      uint8_t a = s[0], b = s[count >> 1], c = s[count - 1];
      d[0] = a;
      d[count >> 1] = b;
      d[count - 1] = c;
    }
  } else if (count <= 32) {
    MoveBothEnds<Bytes16>(d, s, count);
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
