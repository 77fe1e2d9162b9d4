// The extended format computed in integers, for machines without an
// extended-precision unit: an 80-bit value (sign, 15-bit biased exponent,
// 64-bit significand with an explicit integer bit) and the operations real
// output needs, each rounded as the x87 rounds them under a 64-bit precision
// control and rounding to nearest with ties to even: loads of doubles and
// integers (exact, subnormal doubles normalised), products, quotients, sums
// and differences (rounded once from the exact result; results below the
// normal range denormalised, results above it infinite), comparisons, the
// rounding to a double (subnormals included) and to a 32-bit or 64-bit
// integer, and the 18-digit packed-decimal store.  Infinities and NaNs are carried but not
// computed with (real output never does): an operation given one returns
// the indefinite NaN.
#pragma once

#include <bit>
#include <cstdint>

#ifndef __SIZEOF_INT128__
#error "the software extended type computes with 128-bit integers: a 64-bit target"
#endif

namespace rt {

class SoftExtended {
 public:
  constexpr SoftExtended() = default;  // +0
  // Exact, as the unit loads them; implicit, as a double or an integer
  // converts to the unit's type in an expression.  A normal double loads
  // in constant expressions too.
  constexpr SoftExtended(double x) {
    uint64_t bits = std::bit_cast<uint64_t>(x);
    uint32_t biased = static_cast<uint32_t>(bits >> 52 & 0x7FF);
    if (biased == 0 || biased == 0x7FF) {
      *this = FromUnusualDouble(x);
      return;
    }
    // Normal: the fraction moves up below the integer bit.
    significand_ = kIntegerBit | bits << 11;
    signAndExponent_ = static_cast<uint16_t>((bits >> 48 & kSignBit) | (biased - 1023 + kBias));
  }
  SoftExtended(int32_t n) {
    if (n == 0) return;
    uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    int shift = std::countl_zero(magnitude);
    significand_ = magnitude << shift;
    signAndExponent_ = static_cast<uint16_t>((n < 0 ? kSignBit : 0) | (kBias + 63 - shift));
  }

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
  explicit operator double() const {
    // A normal double from a normal value: 11 bits off, to nearest even.
    int32_t biased = static_cast<int32_t>(signAndExponent_ & kExponentMask) - kBias + 1023;
    if (!IsNormal() || biased < 1 || biased >= 0x7FE) return ToDoubleGenerally();
    uint64_t kept = significand_ >> 11, rest = significand_ & 0x7FF;
    if (rest > 0x400 || (rest == 0x400 && (kept & 1) != 0)) ++kept;
    if (kept >> 53 != 0) {
      kept >>= 1;
      ++biased;
    }
    uint64_t sign = static_cast<uint64_t>(signAndExponent_ & kSignBit) << 48;
    return std::bit_cast<double>(sign | static_cast<uint64_t>(biased) << 52 |
                                 (kept & ((uint64_t{1} << 52) - 1)));
  }

  // Of normal operands with a normal product, also in constant expressions.
  friend constexpr SoftExtended operator*(SoftExtended a, SoftExtended b) {
    if (a.IsNormal() && b.IsNormal()) {
      // A product of 127 or 128 bits: its top 64, rounded with the low 64.
      unsigned __int128 product = static_cast<unsigned __int128>(a.significand_) * b.significand_;
      int32_t biased =
          (a.signAndExponent_ & kExponentMask) + (b.signAndExponent_ & kExponentMask) - kBias + 1;
      if ((product >> 127) == 0) {
        product <<= 1;
        --biased;
      }
      uint64_t kept = static_cast<uint64_t>(product >> 64), rest = static_cast<uint64_t>(product);
      if ((rest > kIntegerBit || (rest == kIntegerBit && (kept & 1) != 0)) && ++kept == 0) {
        kept = kIntegerBit;
        ++biased;
      }
      if (biased >= 1 && biased < kExponentMask)
        return FromImage(
            kept, static_cast<uint16_t>(((a.signAndExponent_ ^ b.signAndExponent_) & kSignBit) | biased));
    }
    return MultiplyGenerally(a, b);
  }
  friend SoftExtended operator/(SoftExtended a, SoftExtended b);  // b == 0: infinite (or NaN for 0 / 0)
  friend SoftExtended operator+(SoftExtended a, SoftExtended b);
  friend SoftExtended operator-(SoftExtended a, SoftExtended b);
  friend SoftExtended operator-(SoftExtended a) {
    return FromImage(a.significand_, a.signAndExponent_ ^ 0x8000);
  }
  constexpr SoftExtended& operator*=(SoftExtended b) { return *this = *this * b; }
  SoftExtended& operator/=(SoftExtended b) { return *this = *this / b; }

  // -1, 0 or 1 (+0 and -0 are equal); finite operands.
  friend int Compare(SoftExtended a, SoftExtended b) {
    if (!a.IsNormal() || !b.IsNormal()) return CompareGenerally(a, b);
    bool negative = (a.signAndExponent_ & kSignBit) != 0;
    if (negative != ((b.signAndExponent_ & kSignBit) != 0)) return negative ? -1 : 1;
    // Normal magnitudes order as their exponents, then their significands.
    uint16_t ea = a.signAndExponent_ & kExponentMask, eb = b.signAndExponent_ & kExponentMask;
    int order = ea != eb
                    ? (ea < eb ? -1 : 1)
                    : (a.significand_ == b.significand_ ? 0 : (a.significand_ < b.significand_ ? -1 : 1));
    return negative ? -order : order;
  }
  friend bool operator==(SoftExtended a, SoftExtended b) { return Compare(a, b) == 0; }
  friend bool operator<(SoftExtended a, SoftExtended b) { return Compare(a, b) < 0; }
  friend bool operator<=(SoftExtended a, SoftExtended b) { return Compare(a, b) <= 0; }
  friend bool operator>(SoftExtended a, SoftExtended b) { return Compare(a, b) > 0; }
  friend bool operator>=(SoftExtended a, SoftExtended b) { return Compare(a, b) >= 0; }

  // Rounded to the nearest integer, ties to even; outside the int32 range
  // the integer indefinite, INT32_MIN.
  friend int32_t RoundToInt32(SoftExtended x);
  // The same for int64: outside its range INT64_MIN.
  friend int64_t RoundToInt64(SoftExtended x);

  // The value rounded to the nearest integer (ties to even) as 18 packed
  // decimal digits, least significant byte first, and a sign byte (0x80
  // when negative, zero included); from 10^18 on, the packed indefinite.
  friend void StorePackedDecimal(SoftExtended x, uint8_t* packed);

 private:
  static constexpr int32_t kBias = 16383;
  static constexpr uint16_t kSignBit = 0x8000;
  static constexpr uint16_t kExponentMask = 0x7FFF;
  static constexpr uint64_t kIntegerBit = uint64_t{1} << 63;

  // Not a denormal, an infinity or a NaN: the operands of the inline paths.
  constexpr bool IsNormal() const {
    uint16_t biased = signAndExponent_ & kExponentMask;
    return biased != 0 && biased != kExponentMask && (significand_ & kIntegerBit) != 0;
  }
  // Every other operand, in soft_extended.cpp.
  static SoftExtended FromUnusualDouble(double x);
  double ToDoubleGenerally() const;
  static SoftExtended MultiplyGenerally(SoftExtended a, SoftExtended b);
  static int CompareGenerally(SoftExtended a, SoftExtended b);

  uint64_t significand_ = 0;
  uint16_t signAndExponent_ = 0;
};

int Compare(SoftExtended a, SoftExtended b);
int32_t RoundToInt32(SoftExtended x);
int64_t RoundToInt64(SoftExtended x);
void StorePackedDecimal(SoftExtended x, uint8_t* packed);

}  // namespace rt
