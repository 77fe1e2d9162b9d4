// An unsigned 128-bit integer for the reference arithmetic: the compiler's
// own where it has one, else two 64-bit halves (i386).
#pragma once

#include <cstdint>

namespace realtest {

#if defined(__SIZEOF_INT128__)
using UInt128 = unsigned __int128;
#else
class UInt128 {
 public:
  // Implicit on purpose: expressions such as n *= 5 or n != 0 convert their plain integer through
  // it. The != itself is derived by C++20 from operator==.
  constexpr UInt128(uint64_t low = 0) : high_(0), low_(low) {}  // NOLINT: converts like the built-in type
  explicit constexpr operator uint64_t() const { return low_; }
  explicit constexpr operator bool() const { return (high_ | low_) != 0; }

  friend constexpr bool operator==(UInt128 a, UInt128 b) { return a.high_ == b.high_ && a.low_ == b.low_; }
  friend constexpr bool operator<(UInt128 a, UInt128 b) {
    return a.high_ != b.high_ ? a.high_ < b.high_ : a.low_ < b.low_;
  }
  friend constexpr bool operator>(UInt128 a, UInt128 b) { return b < a; }
  friend constexpr bool operator<=(UInt128 a, UInt128 b) { return !(b < a); }
  friend constexpr bool operator>=(UInt128 a, UInt128 b) { return !(a < b); }

  friend constexpr UInt128 operator<<(UInt128 a, int n) {
    // Zero has to leave early, because the last line would then shift a 64-bit half by 64, which
    // is undefined. Counts must lie in 0 to 127.
    if (n == 0) return a;
    if (n >= 64) return Make(a.low_ << (n - 64), 0);
    return Make(a.high_ << n | a.low_ >> (64 - n), a.low_ << n);
  }
  friend constexpr UInt128 operator>>(UInt128 a, int n) {
    if (n == 0) return a;
    if (n >= 64) return Make(0, a.high_ >> (n - 64));
    return Make(a.high_ >> n, a.low_ >> n | a.high_ << (64 - n));
  }
  friend constexpr UInt128 operator&(UInt128 a, UInt128 b) {
    return Make(a.high_ & b.high_, a.low_ & b.low_);
  }
  friend constexpr UInt128 operator|(UInt128 a, UInt128 b) {
    return Make(a.high_ | b.high_, a.low_ | b.low_);
  }
  friend constexpr UInt128 operator+(UInt128 a, UInt128 b) {
    // The low sum wraps exactly when it comes out smaller than an operand, and that comparison is
    // the carry: 2^64 - 1 plus 1 gives low 0 and high 1.
    uint64_t low = a.low_ + b.low_;
    return Make(a.high_ + b.high_ + (low < a.low_), low);
  }
  friend constexpr UInt128 operator-(UInt128 a, UInt128 b) {
    // The borrow is taken from the high half when the low half of b is the larger.
    return Make(a.high_ - b.high_ - (a.low_ < b.low_), a.low_ - b.low_);
  }
  friend constexpr UInt128 operator*(UInt128 a, UInt128 b) {
    // The low 128 bits of the product, from 32-bit pieces of the low halves.
    uint64_t a0 = a.low_ & 0xFFFFFFFF, a1 = a.low_ >> 32, b0 = b.low_ & 0xFFFFFFFF, b1 = b.low_ >> 32;
    uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    // Adds three values below 2^32, so it cannot overflow; what exceeds 32 bits is carried into
    // the high half.
    uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFF) + (p10 & 0xFFFFFFFF);
    uint64_t low = (middle << 32) | (p00 & 0xFFFFFFFF);
    // The cross products with a high half have the weight 2^64 and so touch this half alone. The
    // product of both high halves would have the weight 2^128 and is left out.
    uint64_t high = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32) + a.high_ * b.low_ + a.low_ * b.high_;
    return Make(high, low);
  }
  friend constexpr UInt128 operator/(UInt128 a, UInt128 b) {
    UInt128 remainder;
    return Divide(a, b, &remainder);
  }
  friend constexpr UInt128 operator%(UInt128 a, UInt128 b) {
    UInt128 remainder;
    Divide(a, b, &remainder);
    return remainder;
  }

  constexpr UInt128& operator<<=(int n) { return *this = *this << n; }
  constexpr UInt128& operator>>=(int n) { return *this = *this >> n; }
  constexpr UInt128& operator*=(UInt128 b) { return *this = *this * b; }
  constexpr UInt128& operator/=(UInt128 b) { return *this = *this / b; }
  constexpr UInt128& operator++() { return *this = *this + 1; }

 private:
  // The public constructor sets just the low half, so results with a high half are built here.
  static constexpr UInt128 Make(uint64_t high, uint64_t low) {
    UInt128 v(low);
    v.high_ = high;
    return v;
  }
  // Bit by bit, highest first.
  static constexpr UInt128 Divide(UInt128 a, UInt128 b, UInt128* remainder) {
    UInt128 quotient;
    *remainder = 0;
    // Long division in base 2: each step brings down one bit of a and subtracts b where it fits.
    // For 13 / 5 the bits 1101 make the remainder 1, 3, 6 - 5 = 1, then 3, with quotient 2. The
    // leading zero bits of a change nothing.
    for (int bit = 127; bit >= 0; --bit) {
      *remainder = *remainder << 1 | ((a >> bit) & 1);
      if (*remainder >= b) {
        *remainder = *remainder - b;
        quotient = quotient | UInt128(1) << bit;
      }
    }
    return quotient;
  }

  uint64_t high_, low_;
};
#endif

}  // namespace realtest
