// The machine's extended type on x86: the x87's 80-bit long double, which
// the unit keeps with a 64-bit significand and rounds to nearest (the
// start-up state and InitFloatingPoint both leave it so), and the stores
// that real output takes from the unit: to a 32-bit and a 64-bit integer and
// to 18 packed decimal digits, all rounded to nearest even.
#pragma once

#include <cstdint>

namespace rt {

using Extended = long double;

// significand * 2^exponent, exactly, for a value inside the normal range.
constexpr Extended ExtendedOf(uint64_t significand, int32_t exponent) {
  Extended x = static_cast<Extended>(significand);
  for (; exponent > 0; --exponent) x *= 2;
  for (; exponent < 0; ++exponent) x /= 2;
  return x;
}

// Rounded to the nearest integer, ties to even; outside the int32 range the
// integer indefinite, INT32_MIN.
inline int32_t RoundToInt32(Extended x) {
  int32_t n;
  asm("fistpl %0" : "=m"(n) : "t"(x) : "st");
  return n;
}

// Rounded to the nearest integer, ties to even; outside the int64 range the
// integer indefinite, INT64_MIN.
inline int64_t RoundToInt64(Extended x) {
  int64_t n;
  asm("fistpll %0" : "=m"(n) : "t"(x) : "st");
  return n;
}

// The value rounded to the nearest integer as 18 packed decimal digits,
// least significant byte first, and a sign byte; from 10^18 on, the packed
// indefinite.
inline void StorePackedDecimal(Extended x, uint8_t* packed) {
  struct {
    uint8_t bytes[10];
  } stored;
  asm("fbstp %0" : "=m"(stored) : "t"(x) : "st");
  for (int i = 0; i < 10; ++i) packed[i] = stored.bytes[i];
}

}  // namespace rt
