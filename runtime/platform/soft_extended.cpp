#include "platform/soft_extended.h"

#include <limits>
#include <utility>

namespace rt {

namespace {

using u128 = unsigned __int128;

constexpr int32_t kBias = 16383;
constexpr uint16_t kSignBit = 0x8000;
constexpr uint16_t kExponentMask = 0x7FFF;
constexpr uint64_t kIntegerBit = uint64_t{1} << 63;

// A binary format to round into: its precision, the exponent of its
// smallest subnormal unit and the exponent of its largest finite values'
// leading bit.
struct Format {
  int32_t precision;
  int32_t lowestUnit;
  int32_t highestLead;
};
constexpr Format kExtendedFormat{64, -kBias + 1 - 63, kBias};
constexpr Format kDoubleFormat{53, -1074, 1023};

// A finite value as magnitude * 2^exponent and its sign.
struct Unpacked {
  bool negative;
  bool finite;
  uint64_t magnitude;
  int32_t exponent;
};

Unpacked Unpack(SoftExtended x) {
  uint16_t biased = x.SignAndExponent() & kExponentMask;
  bool negative = (x.SignAndExponent() & kSignBit) != 0;
  if (biased == kExponentMask) return {negative, false, x.Significand(), 0};
  // Biased 0 (denormals, pseudo-denormals) has the exponent of biased 1.
  int32_t exponent = (biased == 0 ? 1 : biased) - kBias - 63;
  return {negative, true, x.Significand(), exponent};
}

int BitLength(u128 v) {
  uint64_t high = static_cast<uint64_t>(v >> 64);
  if (high != 0) return 128 - std::countl_zero(high);
  return 64 - std::countl_zero(static_cast<uint64_t>(v));
}

// The exact value magnitude * 2^exponent, plus a nonzero amount below its
// last bit when `sticky`, rounded to nearest even into `format`: the result
// is kept * 2^unit; `infinite` when it is beyond the format's range.  The
// callers give sticky bits only below at least two bits more than the
// format keeps.
struct Rounded {
  u128 kept;
  int32_t unit;
  bool infinite;
};

[[gnu::always_inline]] inline Rounded RoundInto(const Format& format, u128 magnitude, int32_t exponent,
                                                bool sticky) {
  if (magnitude == 0) return {0, format.lowestUnit, false};
  int32_t lead = exponent + BitLength(magnitude) - 1;
  int32_t unit = lead - (format.precision - 1);
  if (unit < format.lowestUnit) unit = format.lowestUnit;
  int32_t drop = unit - exponent;
  u128 kept;
  if (drop <= 0) {
    kept = magnitude << -drop;
  } else if (drop >= 128) {
    // The magnitude is below 2^128: beyond 128 dropped bits the value is
    // below half a unit; at 128 it is compared with 2^127.
    bool aboveHalf = drop == 128 && (magnitude > u128{1} << 127 || (magnitude == u128{1} << 127 && sticky));
    kept = aboveHalf ? 1 : 0;
  } else {
    kept = magnitude >> drop;
    u128 rest = magnitude & ((u128{1} << drop) - 1);
    u128 half = u128{1} << (drop - 1);
    if (rest > half || (rest == half && (sticky || (kept & 1) != 0))) ++kept;
  }
  if (kept >> format.precision != 0) {  // the rounding carried into a new bit
    kept >>= 1;
    ++unit;
  }
  bool infinite = kept != 0 && unit + BitLength(kept) - 1 > format.highestLead;
  return {kept, unit, infinite};
}

SoftExtended Infinity(bool negative) {
  return SoftExtended::FromImage(kIntegerBit,
                                 static_cast<uint16_t>((negative ? kSignBit : 0) | kExponentMask));
}

SoftExtended Indefinite() {
  return SoftExtended::FromImage(kIntegerBit | kIntegerBit >> 1, kSignBit | kExponentMask);
}

// The rounded exact result as an extended value.
SoftExtended Pack(bool negative, u128 magnitude, int32_t exponent, bool sticky) {
  Rounded r = RoundInto(kExtendedFormat, magnitude, exponent, sticky);
  if (r.infinite) return Infinity(negative);
  uint16_t sign = negative ? kSignBit : 0;
  uint64_t kept = static_cast<uint64_t>(r.kept);
  if (kept == 0) return SoftExtended::FromImage(0, sign);
  if (kept < kIntegerBit) return SoftExtended::FromImage(kept, sign);  // denormal: unit is the lowest
  return SoftExtended::FromImage(kept, static_cast<uint16_t>(sign | (r.unit + 63 + kBias)));
}

// The magnitude with its leading bit at bit 63, the exponent adjusted.
Unpacked Normalized(Unpacked u) {
  int shift = std::countl_zero(u.magnitude);
  u.magnitude <<= shift;
  u.exponent -= shift;
  return u;
}

bool IsZero(const Unpacked& u) { return u.magnitude == 0; }

}  // namespace

SoftExtended SoftExtended::FromUnusualDouble(double x) {
  uint64_t bits = std::bit_cast<uint64_t>(x);
  bool negative = (bits >> 63) != 0;
  uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  uint16_t sign = negative ? kSignBit : 0;
  if ((bits >> 52 & 0x7FF) == 0) return Pack(negative, fraction, -1074, false);  // zero or subnormal
  return FromImage(kIntegerBit | fraction << 11 | (fraction != 0 ? kIntegerBit >> 1 : 0),
                   sign | kExponentMask);
}

double SoftExtended::ToDoubleGenerally() const {
  Unpacked u = Unpack(*this);
  uint64_t sign = u.negative ? uint64_t{1} << 63 : 0;
  if (!u.finite) {
    uint64_t nan = u.magnitude << 1 != 0 ? uint64_t{1} << 51 | (u.magnitude << 1 >> 12) : 0;
    return std::bit_cast<double>(sign | uint64_t{0x7FF} << 52 | nan);
  }
  Rounded r = RoundInto(kDoubleFormat, u.magnitude, u.exponent, false);
  if (r.infinite) return std::bit_cast<double>(sign | uint64_t{0x7FF} << 52);
  uint64_t kept = static_cast<uint64_t>(r.kept);
  if (kept < uint64_t{1} << 52) return std::bit_cast<double>(sign | kept);  // subnormal or zero
  uint64_t biased = static_cast<uint64_t>(r.unit + 1075);
  return std::bit_cast<double>(sign | biased << 52 | (kept & ((uint64_t{1} << 52) - 1)));
}

SoftExtended SoftExtended::MultiplyGenerally(SoftExtended a, SoftExtended b) {
  Unpacked x = Unpack(a), y = Unpack(b);
  bool negative = x.negative != y.negative;
  if (!x.finite || !y.finite) return Indefinite();
  return Pack(negative, u128{x.magnitude} * y.magnitude, x.exponent + y.exponent, false);
}

SoftExtended operator/(SoftExtended a, SoftExtended b) {
  Unpacked x = Unpack(a), y = Unpack(b);
  bool negative = x.negative != y.negative;
  if (!x.finite || !y.finite) return Indefinite();
  if (IsZero(y)) return IsZero(x) ? Indefinite() : Infinity(negative);
  if (IsZero(x)) return Pack(negative, 0, 0, false);
  x = Normalized(x);
  y = Normalized(y);
  // 64 or 65 quotient bits, two more from the remainder (4r against 1, 2
  // and 3 times the divisor), and what is left as the sticky bit.
  u128 numerator = u128{x.magnitude} << 64;
  u128 quotient = numerator / y.magnitude;
  u128 remainder = (numerator - quotient * y.magnitude) << 2;
  uint32_t more = 0;
  for (; more < 3 && remainder >= y.magnitude; ++more) remainder -= y.magnitude;
  return Pack(negative, quotient << 2 | more, x.exponent - y.exponent - 66, remainder != 0);
}

SoftExtended operator+(SoftExtended a, SoftExtended b) {
  uint16_t sign = a.signAndExponent_ & kSignBit;
  if (a.IsNormal() && b.IsNormal() && sign == (b.signAndExponent_ & kSignBit)) {
    // One sign, at most 63 binades apart: the sum is exact in 128 bits, its
    // leading bit at 126 or 127, and rounds from its top 64 and the rest.
    if ((a.signAndExponent_ & kExponentMask) < (b.signAndExponent_ & kExponentMask)) std::swap(a, b);
    int32_t biased = a.signAndExponent_ & kExponentMask;
    int32_t distance = biased - (b.signAndExponent_ & kExponentMask);
    if (distance <= 63) {
      u128 sum = (u128{a.significand_} << 63) + ((u128{b.significand_} << 63) >> distance);
      if ((sum >> 127) != 0)
        ++biased;
      else
        sum <<= 1;
      uint64_t kept = static_cast<uint64_t>(sum >> 64), rest = static_cast<uint64_t>(sum);
      if ((rest > kIntegerBit || (rest == kIntegerBit && (kept & 1) != 0)) && ++kept == 0) {
        kept = kIntegerBit;
        ++biased;
      }
      if (biased < kExponentMask) return SoftExtended::FromImage(kept, static_cast<uint16_t>(sign | biased));
    }
  }
  Unpacked x = Unpack(a), y = Unpack(b);
  if (!x.finite || !y.finite) return Indefinite();
  if (IsZero(x) && IsZero(y)) return Pack(x.negative && y.negative, 0, 0, false);
  if (IsZero(x)) return Pack(y.negative, y.magnitude, y.exponent, false);
  if (IsZero(y)) return Pack(x.negative, x.magnitude, x.exponent, false);
  x = Normalized(x);
  y = Normalized(y);
  if (y.exponent > x.exponent || (y.exponent == x.exponent && y.magnitude > x.magnitude)) {
    Unpacked t = x;
    x = y;
    y = t;
  }
  // Both with 62 bits of room below; the smaller shifted to the larger's
  // scale, what falls out of it kept as a sticky bit.
  int32_t distance = x.exponent - y.exponent;
  u128 larger = u128{x.magnitude} << 62;
  u128 smaller = u128{y.magnitude} << 62;
  bool sticky = false;
  if (distance >= 126) {
    sticky = true;
    smaller = 0;
  } else if (distance > 0) {
    sticky = (smaller & ((u128{1} << distance) - 1)) != 0;
    smaller >>= distance;
  }
  if (x.negative == y.negative) return Pack(x.negative, larger + smaller, x.exponent - 62, sticky);
  // A difference: the lost bits make it smaller than larger - smaller, so
  // one more unit comes off and the sticky bit stands for what is above.
  u128 difference = larger - smaller - (sticky ? 1 : 0);
  if (difference == 0) return Pack(false, 0, 0, false);  // exact cancellation: +0
  return Pack(x.negative, difference, x.exponent - 62, sticky);
}

SoftExtended operator-(SoftExtended a, SoftExtended b) { return a + -b; }

int SoftExtended::CompareGenerally(SoftExtended a, SoftExtended b) {
  Unpacked x = Unpack(a), y = Unpack(b);
  if (IsZero(x) && IsZero(y)) return 0;
  if (x.negative != y.negative) return x.negative ? -1 : 1;
  int magnitudeOrder;
  if (IsZero(x) || IsZero(y)) {
    magnitudeOrder = IsZero(x) ? -1 : 1;
  } else {
    x = Normalized(x);
    y = Normalized(y);
    if (x.exponent != y.exponent)
      magnitudeOrder = x.exponent < y.exponent ? -1 : 1;
    else
      magnitudeOrder = x.magnitude == y.magnitude ? 0 : (x.magnitude < y.magnitude ? -1 : 1);
  }
  return x.negative ? -magnitudeOrder : magnitudeOrder;
}

namespace {

// |x| rounded to the nearest integer, ties to even; false when it is 2^64
// or more (or not finite).
bool RoundedMagnitude(const Unpacked& u, uint64_t* integer) {
  if (!u.finite) return false;
  if (u.exponent < 0 && u.exponent > -64) {  // the common case, in 64 bits
    int drop = -u.exponent;
    uint64_t kept = u.magnitude >> drop, rest = u.magnitude & ((uint64_t{1} << drop) - 1);
    uint64_t half = uint64_t{1} << (drop - 1);
    *integer = kept + (rest > half || (rest == half && (kept & 1) != 0) ? 1 : 0);
    return true;
  }
  constexpr Format kIntegerFormat{65, 0, 63};  // every integer below 2^65 is exact
  Rounded r = RoundInto(kIntegerFormat, u.magnitude, u.exponent, false);
  if (r.infinite) return false;
  *integer = static_cast<uint64_t>(r.kept << r.unit);
  return true;
}

// The value rounded to the nearest integer, ties to even, as a `Signed`;
// outside its range the integer indefinite, its lowest value.
template <typename Signed>
Signed RoundToSigned(const Unpacked& u) {
  constexpr Signed kIndefinite = std::numeric_limits<Signed>::min();
  constexpr uint64_t kLimit = uint64_t{1} << (std::numeric_limits<Signed>::digits);
  uint64_t magnitude;
  if (!RoundedMagnitude(u, &magnitude)) return kIndefinite;
  if (u.negative) return magnitude <= kLimit ? static_cast<Signed>(0 - magnitude) : kIndefinite;
  return magnitude < kLimit ? static_cast<Signed>(magnitude) : kIndefinite;
}

}  // namespace

int32_t RoundToInt32(SoftExtended x) { return RoundToSigned<int32_t>(Unpack(x)); }

int64_t RoundToInt64(SoftExtended x) { return RoundToSigned<int64_t>(Unpack(x)); }

void StorePackedDecimal(SoftExtended x, uint8_t* packed) {
  Unpacked u = Unpack(x);
  uint64_t magnitude;
  constexpr uint64_t kTenToThe18 = 1000000000000000000;
  if (!RoundedMagnitude(u, &magnitude) || magnitude >= kTenToThe18) {
    for (int i = 0; i < 7; ++i) packed[i] = 0;
    packed[7] = 0xC0;
    packed[8] = 0xFF;
    packed[9] = 0xFF;
    return;
  }
  // Two halves of 9 digits, each in 32 bits: bytes 0 to 3 and the low
  // digit of byte 4 from the lower half, the rest from the upper.
  uint32_t halves[2] = {static_cast<uint32_t>(magnitude % 1000000000),
                        static_cast<uint32_t>(magnitude / 1000000000)};
  uint8_t digits[18];
  for (int h = 0; h < 2; ++h)
    for (int i = 0; i < 9; ++i) {
      digits[9 * h + i] = static_cast<uint8_t>(halves[h] % 10);
      halves[h] /= 10;
    }
  for (int i = 0; i < 9; ++i) packed[i] = static_cast<uint8_t>(digits[2 * i + 1] << 4 | digits[2 * i]);
  packed[9] = u.negative ? 0x80 : 0;
}

}  // namespace rt
