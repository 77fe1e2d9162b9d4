// The numeric kit of real output, in the machine's extended type: powers of
// ten in extended precision from two tables of doubles, the decimal exponent
// of a double and its decimal digits through the 64-bit integer store (the
// packed-decimal store from 10^18 on).
//
// Values that the writers keep as doubles between steps are stored as
// doubles (rounded from extended); powers of ten and products are formed in
// extended precision, with a 64-bit significand and rounding to nearest.  No
// step raises invalid operation, division by zero or overflow (which
// InitFloatingPoint unmasks).
#pragma once

#include <bit>
#include <cstdint>

#include "platform/extended.h"

namespace rt {
inline namespace KZRT_EXTENDED_FORM {

// Entry i is the double nearest to 10^(2^i), respectively 10^(-2^i).
extern const double kPositivePowersOfTen[9];
extern const double kNegativePowersOfTen[9];

// The smallest positive double: anything below it is zero.
inline constexpr double kSmallestPositiveDouble = std::bit_cast<double>(uint64_t{0x0000000000000001});
// Below this (1.112536929253601e-306) the floating form scales by 100 first,
// so that its divisor, a double, stays nonzero.
inline constexpr double kScaleBeforeDivision = std::bit_cast<double>(uint64_t{0x0069000000000002});

// The digit area of one conversion: DecimalDigits fills positions 1 to 18.
inline constexpr int32_t kDigitAreaSize = 50;
inline constexpr int32_t kConvertedDigits = 18;

// The largest |n| the tables cover.
inline constexpr int32_t kLargestPowerOfTen = 511;

// True for an infinity or a NaN: all exponent bits set.  Reads the bits
// only, so that a signalling NaN is never loaded.
bool IsNotFinite(const double* value);

// 10^n in extended precision: the product of the table entries of the bits
// of |n|.  |n| above 511 is taken as 511 (only a rounding term for more
// digits than that asks for one, and that term has no effect either way).
Extended PowerOfTen(int32_t n);

// *value = double(*value * 10^n); unchanged for n = 0.
void ScaleByPowerOfTen(int32_t n, double* value);

// The k with 10^(k-1) <= x < 10^k, exactly, for a finite x > 0.
int32_t DecimalExponent(double x);

// 18 digit characters of x in [1, 10), most significant first, into
// area[0..17]: x * 10^17 rounded to an integer (ties to even) as the
// packed-decimal store rounds it, which gives its indefinite from 10^18 on.
void DecimalDigits(uint8_t* area, double x);

// Half a unit in the last of `digits` fraction digits, 0.5 * 10^-digits in
// extended precision; 0 for more than 511 digits, where it has no effect.
Extended HalfUnitInLastDigit(int32_t digits);

}  // namespace KZRT_EXTENDED_FORM
}  // namespace rt
