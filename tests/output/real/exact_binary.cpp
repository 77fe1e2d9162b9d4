/*
 * Does extended-precision arithmetic on 128-bit integers, so that results do not depend on the
 * floating-point unit. Each operation forms its result exactly, or with a sticky flag for what
 * lies below, and hands it to Normalize, which rounds once to 64 bits through RoundBits. The
 * conversions to double and integer call RoundBits directly with their own cut. Operands must be
 * normalized: bit 63 set, or all zero.
 */
#include "exact_binary.h"

#include <bit>
#include <cstring>
#include <stdexcept>

#include "uint128.h"

namespace realtest {

namespace {

using u128 = UInt128;

// Gives 0 for v == 0, since countl_zero of a 64-bit zero is 64.
int BitLength(u128 v) {
  uint64_t high = static_cast<uint64_t>(v >> 64);
  if (high != 0) return 128 - std::countl_zero(high);
  return 64 - std::countl_zero(static_cast<uint64_t>(v));
}

// Drops the lowest `drop` bits of v * 2^exponent (shifts left for a negative
// count), rounding to nearest with ties to even; `sticky` says that nonzero
// bits lie below those of v.  The result's last bit has weight 2^exponent.
struct Kept {
  u128 bits;
  int exponent;
};

Kept RoundBits(u128 v, int exponent, int drop, bool sticky) {
  if (drop <= 0) {
    if (sticky) throw std::logic_error("inexact value without room to round");
    // Nothing is lost here; the caller ensures that the shifted value fits 128 bits.
    return {v << -drop, exponent + drop};
  }
  if (drop > 128) return {0, exponent + drop};  // below half a unit: v < 2^128 <= 2^(drop - 1)
  // The kept part is 0 and thus even, so an exact half goes down unless sticky bits lie below it.
  if (drop == 128) {
    u128 half = u128{1} << 127;
    bool up = v > half || (v == half && sticky);
    return {up ? u128{1} : u128{0}, exponent + drop};
  }
  u128 kept, rest, half;
  kept = v >> drop;
  rest = v & ((u128{1} << drop) - 1);
  half = u128{1} << (drop - 1);
  // With drop 2, binary 110 is a tie on an odd 1 and becomes 2, while 1010 is a tie on an even 2
  // and stays 2.
  bool up = rest > half || (rest == half && (sticky || (kept & 1)));
  if (up) ++kept;
  return {kept, exponent + drop};
}

// Brings the leading bit to position 63, so equal values have equal fields and operator== works.
// 1.0 arrives as 2^52 with exponent -52, has 53 bits, and leaves as 2^63 with exponent -63.
Extended Normalize(u128 v, int exponent, bool sticky) {
  if (v == 0) {
    if (sticky) throw std::logic_error("sticky bits of a zero");
    return {};
  }
  Kept k = RoundBits(v, exponent, BitLength(v) - 64, sticky);
  if (BitLength(k.bits) == 65) {  // the rounding carried out
    k.bits >>= 1;
    ++k.exponent;
  }
  return {static_cast<uint64_t>(k.bits), k.exponent};
}

}  // namespace

Extended ExactExtended(double x) {
  // Written as a negation because NaN fails every comparison.
  if (!(x >= 0)) throw std::invalid_argument("negative or NaN");
  uint64_t bits = std::bit_cast<uint64_t>(x);
  int biased = static_cast<int>(bits >> 52);
  uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  if (biased == 0x7FF) throw std::invalid_argument("not finite");
  if (biased == 0) return Normalize(fraction, -1074, false);
  return Normalize(fraction | uint64_t{1} << 52, biased - 1075, false);
}

Extended ExtendedFromImage(uint64_t significand, uint16_t signAndExponent) {
  if (signAndExponent & 0x8000) throw std::invalid_argument("negative");
  int biased = signAndExponent & 0x7FFF;
  if (biased == 0x7FFF) throw std::invalid_argument("not finite");
  if (significand == 0) return {};
  if (biased == 0) biased = 1;  // denormals and pseudo-denormals
  // The significand holds its integer bit explicitly, so its last bit lies 63 places below the
  // unbiased exponent.
  return Normalize(significand, biased - 16383 - 63, false);
}

Extended ExtendedFromLongDouble(long double x) {
  unsigned char bytes[10];
  // Only the first 10 bytes hold the value; the rest of a long double is padding.
  std::memcpy(bytes, &x, sizeof bytes);
  uint64_t significand;
  std::memcpy(&significand, bytes, 8);
  return ExtendedFromImage(significand, static_cast<uint16_t>(bytes[8] | bytes[9] << 8));
}

Extended Multiply(Extended a, Extended b) {
  if (a.significand == 0 || b.significand == 0) return {};
  return Normalize(u128{a.significand} * b.significand, a.exponent + b.exponent, false);
}

Extended Divide(Extended a, Extended b) {
  if (b.significand == 0) throw std::invalid_argument("division by zero");
  if (a.significand == 0) return {};
  // 66 or 67 quotient bits and the remainder as sticky bit.
  u128 numerator = u128{a.significand} << 64;
  u128 quotient = numerator / b.significand;
  u128 remainder = numerator % b.significand;
  // The old remainder must supply the two extra quotient bits before the next line replaces it.
  // With at least 66 bits, Normalize always drops two or more, so a sticky remainder never meets
  // its no-room error.
  quotient = quotient << 2 | (remainder << 2) / b.significand;
  remainder = (remainder << 2) % b.significand;
  return Normalize(quotient, a.exponent - b.exponent - 66, remainder != 0);
}

Extended Add(Extended a, Extended b) {
  // Zero has exponent 0, which says nothing about its size, so it must not reach the ordering by
  // exponent.
  if (a.significand == 0) return b;
  if (b.significand == 0) return a;
  if (b.exponent > a.exponent) std::swap(a, b);
  int distance = a.exponent - b.exponent;
  // Shifted by 62, each operand stays below 2^126, so the sum cannot overflow, and 62 places are
  // left for bits of the smaller one.
  u128 larger = u128{a.significand} << 62;
  u128 smaller = u128{b.significand} << 62;
  bool sticky;
  if (distance >= 126) {
    sticky = true;
    smaller = 0;
  } else {
    sticky = (smaller & ((u128{1} << distance) - 1)) != 0;
    smaller >>= distance;
  }
  return Normalize(larger + smaller, a.exponent - 62, sticky);
}

Extended Halve(Extended a) {
  // Zero keeps exponent 0 and so still equals Extended{}.
  if (a.significand != 0) --a.exponent;
  return a;
}

double RoundToDouble(Extended a) {
  if (a.significand == 0) return 0.0;
  int top = a.exponent + 63;  // the value lies in [2^top, 2^(top+1))
  int lowest = top >= -1022 ? top - 52 : -1074;  // exponent of the double's last bit
  // One rounding straight to the final last place avoids rounding twice for subnormals. Normal
  // results drop 11 bits; 2^-1075 drops 64, is a tie with 0 kept, and gives 0.
  Kept k = RoundBits(a.significand, a.exponent, lowest - a.exponent, false);
  uint64_t m = static_cast<uint64_t>(k.bits);
  int e = k.exponent;
  if (m == uint64_t{1} << 53) {
    m >>= 1;
    ++e;
  }
  if (m == 0) return 0.0;
  uint64_t bits;
  // A subnormal that rounds up to 2^52 takes the other branch and gets biased exponent 1, the
  // smallest normal double.
  if (m < uint64_t{1} << 52) {
    bits = m;  // subnormal, e == -1074
  } else {
    int biased = e + 1075;
    if (biased >= 0x7FF) throw std::overflow_error("double overflow");
    bits = static_cast<uint64_t>(biased) << 52 | (m & ((uint64_t{1} << 52) - 1));
  }
  return std::bit_cast<double>(bits);
}

uint64_t RoundToInteger(Extended a) {
  if (a.significand == 0) return 0;
  // With bit 63 set, an exponent of 0 or more means at least 2^63. Below that, 2.5 gives 2 and 3.5
  // gives 4.
  if (a.exponent >= 0) throw std::overflow_error("integer of 2^63 or more");
  Kept k = RoundBits(a.significand, a.exponent, -a.exponent, false);
  return static_cast<uint64_t>(k.bits);
}

}  // namespace realtest
