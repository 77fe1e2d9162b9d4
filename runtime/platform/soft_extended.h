// The extended format computed in integers, for machines without an
// extended-precision unit: an 80-bit value (sign, 15-bit biased exponent,
// 64-bit significand with an explicit integer bit) and the operations real
// output needs, each rounded as the x87 rounds them under a 64-bit precision
// control and rounding to nearest with ties to even: loads of doubles and
// integers (exact, subnormal doubles normalised), products, quotients, sums
// and differences (rounded once from the exact result; results below the
// normal range denormalised, results above it infinite), comparisons, the
// rounding to a double (subnormals included) and to an integer, and the
// 18-digit packed-decimal store.  Infinities and NaNs are results only:
// real output never computes with them, and an operation given one returns
// the indefinite NaN.
#pragma once

#include <bit>
#include <cstdint>

namespace rt {

class SoftExtended {
 public:
  constexpr SoftExtended() = default;  // +0
  // Exact, as the unit loads them; implicit, as a double or an integer
  // converts to the unit's type in an expression.
  SoftExtended(double x);
  SoftExtended(int32_t n);

  // significand * 2^exponent, for a value inside the normal range.
  static constexpr SoftExtended Of(uint64_t significand, int32_t exponent) {
    SoftExtended x;
    if (significand == 0) return x;
    int shift = std::countl_zero(significand);
    x.significand_ = significand << shift;
    x.signAndExponent_ = static_cast<uint16_t>(exponent - shift + kBias + 63);
    return x;
  }

  // The 80-bit image as the unit stores it: significand, then sign and
  // biased exponent.
  static constexpr SoftExtended FromImage(uint64_t significand, uint16_t signAndExponent) {
    SoftExtended x;
    x.significand_ = significand;
    x.signAndExponent_ = signAndExponent;
    return x;
  }
  constexpr uint64_t Significand() const { return significand_; }
  constexpr uint16_t SignAndExponent() const { return signAndExponent_; }

  // Rounded to nearest even; above the largest double, infinite.
  explicit operator double() const;

  friend SoftExtended operator*(SoftExtended a, SoftExtended b);
  friend SoftExtended operator/(SoftExtended a, SoftExtended b);  // b == 0: infinite (or NaN for 0 / 0)
  friend SoftExtended operator+(SoftExtended a, SoftExtended b);
  friend SoftExtended operator-(SoftExtended a, SoftExtended b);
  friend SoftExtended operator-(SoftExtended a) { return FromImage(a.significand_, a.signAndExponent_ ^ 0x8000); }
  SoftExtended& operator*=(SoftExtended b) { return *this = *this * b; }
  SoftExtended& operator/=(SoftExtended b) { return *this = *this / b; }

  // -1, 0 or 1 (+0 and -0 are equal); finite operands.
  friend int Compare(SoftExtended a, SoftExtended b);
  friend bool operator==(SoftExtended a, SoftExtended b) { return Compare(a, b) == 0; }
  friend bool operator<(SoftExtended a, SoftExtended b) { return Compare(a, b) < 0; }
  friend bool operator<=(SoftExtended a, SoftExtended b) { return Compare(a, b) <= 0; }
  friend bool operator>(SoftExtended a, SoftExtended b) { return Compare(a, b) > 0; }
  friend bool operator>=(SoftExtended a, SoftExtended b) { return Compare(a, b) >= 0; }

  // Rounded to the nearest integer, ties to even; outside the int32 range
  // the integer indefinite, INT32_MIN.
  friend int32_t RoundToInt32(SoftExtended x);

  // The value rounded to the nearest integer (ties to even) as 18 packed
  // decimal digits, least significant byte first, and a sign byte (0x80
  // when negative, zero included); from 10^18 on, the packed indefinite.
  friend void StorePackedDecimal(SoftExtended x, uint8_t* packed);

 private:
  static constexpr int32_t kBias = 16383;

  uint64_t significand_ = 0;
  uint16_t signAndExponent_ = 0;
};

int Compare(SoftExtended a, SoftExtended b);
int32_t RoundToInt32(SoftExtended x);
void StorePackedDecimal(SoftExtended x, uint8_t* packed);

}  // namespace rt
