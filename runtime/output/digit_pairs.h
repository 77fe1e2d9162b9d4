// "00" to "99": two decimal digits per lookup, for the integer and real
// writers.
#pragma once

#include <cstdint>

namespace rt {

inline constexpr struct DigitPairs {
  uint8_t pairs[200];
  constexpr DigitPairs() : pairs() {
    for (int k = 0; k < 100; ++k) {
      pairs[2 * k] = static_cast<uint8_t>('0' + k / 10);
      pairs[2 * k + 1] = static_cast<uint8_t>('0' + k % 10);
    }
  }
} kDigitPairs;

// The two digits of `pair` (0 to 99) at at[0] and at[1].
[[gnu::always_inline]] inline void PutPair(uint8_t* at, uint32_t pair) {
  __builtin_memcpy(at, kDigitPairs.pairs + 2 * pair, 2);
}

}  // namespace rt
