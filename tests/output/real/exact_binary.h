// Binary floating point emulated in integers for the reference: nonnegative
// values significand * 2^exponent with a 64-bit significand (the extended
// format under a 64-bit precision control), each operation rounded to
// nearest with ties to even from the exact result, and the rounding of such
// a value to a double (subnormals included) or to an integer.
#pragma once

#include <cstdint>

namespace realtest {

struct Extended {
  uint64_t significand = 0;  // bit 63 set, or 0 for zero
  int exponent = 0;

  bool operator==(const Extended&) const = default;
};

Extended ExactExtended(double x);  // x >= 0
// x >= 0, from its 80-bit image: the significand and the biased exponent
// (denormals and pseudo-denormals included).
Extended ExtendedFromImage(uint64_t significand, uint16_t signAndExponent);
Extended ExtendedFromLongDouble(long double x);  // on x86: the value as the x87 holds it
Extended Multiply(Extended a, Extended b);
Extended Divide(Extended a, Extended b);  // b != 0
Extended Add(Extended a, Extended b);
Extended Halve(Extended a);  // exact
double RoundToDouble(Extended a);
uint64_t RoundToInteger(Extended a);

}  // namespace realtest
