// The decimal digits of a real being read, and their value as the nearest
// double (ties to even), computed exactly in integers: the conversion does
// not depend on the floating-point unit's state, and every target gives the
// same bits.
#pragma once

#include <cstdint>

namespace rt {

// Enough significant digits to decide every rounding: a number halfway
// between two doubles has at most 767 of them.  Digits beyond these only
// say whether something nonzero was dropped.
inline constexpr uint32_t kRealDigitsKept = 800;

struct DecimalReal {
  uint8_t digits[kRealDigitsKept + 1];  // significant digits (0 to 9), no leading zeros
  uint32_t count;
  int32_t exponent;  // the value is digits * 10^exponent
  bool dropped;      // a nonzero digit was dropped beyond the kept ones
  bool negative;
};

// An empty number: no digits, exponent 0, positive.
void StartDecimalReal(DecimalReal* real);
// One digit of the integer part or of the fraction.
void AddIntegerDigit(DecimalReal* real, uint8_t digit);
void AddFractionDigit(DecimalReal* real, uint8_t digit);
// Adds the written exponent (clamped far beyond the range of doubles).
void AddDecimalExponent(DecimalReal* real, int32_t exponent);

// The bits of the nearest double; values too small for the least denormal
// round to a signed zero.  False, with the bits untouched, when the value
// rounds beyond the largest double.
bool DecimalRealToDouble(const DecimalReal* real, uint64_t* bits);

}  // namespace rt
