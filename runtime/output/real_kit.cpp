#include "output/real_kit.h"

#include "output/digit_pairs.h"
#include "output/real_exact_power.h"

namespace rt {
inline namespace KZRT_EXTENDED_FORM {

constexpr double kPositivePowersOfTen[9] = {1e1, 1e2, 1e4, 1e8, 1e16, 1e32, 1e64, 1e128, 1e256};
constexpr double kNegativePowersOfTen[9] = {1e-1, 1e-2, 1e-4, 1e-8, 1e-16, 1e-32, 1e-64, 1e-128, 1e-256};

namespace {

// 10^n as the product of the table entries of n's bits, lowest first, each
// product rounded; |n| at most kLargestPowerOfTen.
constexpr Extended PowerOfTenByProducts(int32_t n) {
  Extended power = 1.0;
  const double* table = n > 0 ? kPositivePowersOfTen : kNegativePowersOfTen;
  uint32_t magnitude = n > 0 ? static_cast<uint32_t>(n) : 0u - static_cast<uint32_t>(n);
  for (int bit = 0; bit < 9; ++bit)
    if (magnitude & (1u << bit)) power *= Extended(table[bit]);
  return power;
}

#if KZRT_EXTENDED_IN_INTEGERS
// In integers a product costs more than a load: the compiler works out
// every power with the same products, so the results are bit for bit those
// of PowerOfTenByProducts at run time.
struct PowersOfTen {
  Extended values[2 * kLargestPowerOfTen + 1];  // values[n + kLargestPowerOfTen] = 10^n
};

constexpr PowersOfTen MakePowersOfTen() {
  PowersOfTen powers{};
  for (int32_t n = -kLargestPowerOfTen; n <= kLargestPowerOfTen; ++n)
    powers.values[n + kLargestPowerOfTen] = PowerOfTenByProducts(n);
  return powers;
}

constexpr PowersOfTen kPowersOfTen = MakePowersOfTen();
#endif

// How far a value may lie from the extended approximation of a power of ten
// and still be compared with the approximation instead of the power: nine
// table entries off by up to 2^-53 each and a dozen extended roundings stay
// below 2^-49; 2^-44 leaves a wide margin.
const Extended kApproximationBand = ExtendedOf(1, -44);

#if KZRT_EXTENDED_IN_INTEGERS
// True when x lies clearly outside the band around the power, seen from
// the integers of both (an extended subtraction costs much more): their
// exponents two or more apart, or their significands, aligned, further
// apart than 2^-43 of the power's.  A distance found so is above the band
// however the subtraction would round it.  Otherwise false, and the
// subtraction decides.
bool ClearlyOutsideBand(double x, Extended power) {
  uint64_t bits = std::bit_cast<uint64_t>(x);
  uint32_t biased = static_cast<uint32_t>(bits >> 52);  // a clear sign bit too
  uint16_t powerBiased = power.SignAndExponent();
  if (biased == 0 || biased >= 0x7FF || powerBiased == 0 || powerBiased >= 0x7FFF ||
      (power.Significand() >> 63) == 0)
    return false;
  int32_t apart = static_cast<int32_t>(biased) - 1023 - (powerBiased - 16383);
  if (apart >= 2 || apart <= -2) return true;
  using u128 = unsigned __int128;
  u128 xs = (uint64_t{1} << 63 | bits << 11), ps = power.Significand();
  if (apart > 0) xs <<= 1;
  if (apart < 0) ps <<= 1;
  u128 distance = xs > ps ? xs - ps : ps - xs;
  return distance > (ps >> 43);
}
#endif

bool NearPower(double x, Extended power) {
#if KZRT_EXTENDED_IN_INTEGERS
  if (ClearlyOutsideBand(x, power)) return false;
#endif
  Extended distance = Extended(x) - power;
  if (distance < 0) distance = -distance;
  return distance <= power * kApproximationBand;
}

// log10(2) rounded to 64 bits.
const Extended kLog10Of2 = ExtendedOf(0x9A209A84FBCFF799, -65);

// The binary exponent e of x = s * 2^e, 1 <= s < 2 (subnormals included).
int32_t BinaryExponent(double x) {
  uint64_t bits = std::bit_cast<uint64_t>(x);
  int32_t biased = static_cast<int32_t>(bits >> 52 & 0x7FF);
  if (biased != 0) return biased - 1023;
  return 63 - std::countl_zero(bits & 0x000FFFFFFFFFFFFF) - 1074;
}

// 10^17 and 10^18, exact in extended precision (10^17 is PowerOfTen(17)).
const Extended kTenToThe17 = ExtendedOf(100000000000000000, 0);
const Extended kTenToThe18 = ExtendedOf(1000000000000000000, 0);
constexpr uint64_t kIntegerTenToThe18 = 1000000000000000000;

// The nine decimal digits of `value` (below 10^9), leading zeros included,
// into at[0..8].
[[gnu::always_inline]] inline void PutNineDigits(uint8_t* at, uint32_t value) {
  uint32_t rest = value % 100000000;
  uint32_t upper = rest / 10000, lower = rest % 10000;
  at[0] = static_cast<uint8_t>('0' + value / 100000000);
  PutPair(at + 1, upper / 100);
  PutPair(at + 3, upper % 100);
  PutPair(at + 5, lower / 100);
  PutPair(at + 7, lower % 100);
}

}  // namespace

bool IsNotFinite(const double* value) {
  uint32_t high = static_cast<uint32_t>(std::bit_cast<uint64_t>(*value) >> 32);
  return (high & 0x7FF00000) == 0x7FF00000;
}

Extended PowerOfTen(int32_t n) {
  if (n > kLargestPowerOfTen) n = kLargestPowerOfTen;
  if (n < -kLargestPowerOfTen) n = -kLargestPowerOfTen;
#if KZRT_EXTENDED_IN_INTEGERS
  return kPowersOfTen.values[n + kLargestPowerOfTen];
#else
  return PowerOfTenByProducts(n);
#endif
}

void ScaleByPowerOfTen(int32_t n, double* value) {
  if (n != 0) *value = static_cast<double>(Extended(*value) * PowerOfTen(n));
}

int32_t DecimalExponent(double x) {
  // The estimate e * log10(2), rounded to nearest.
  int32_t k = RoundToInt32(Extended(BinaryExponent(x)) * kLog10Of2);
  // Step to 10^(k-1) <= x < 10^k by factors of 10.
  const Extended ten = 10.0;
  const Extended value = x;
  Extended power = PowerOfTen(k - 1);  // 10^(k-1)
  while (power > value) {
    power /= ten;
    --k;
  }
  while (power * ten <= value) {
    power *= ten;
    ++k;
  }
  // Next to a power of ten the approximations may be on the wrong side of
  // x: there the integer comparison decides.
  if (NearPower(x, power)) {
    if (!PowerOfTenAtMost(k - 1, x)) --k;
  } else if (NearPower(x, power * ten)) {
    if (PowerOfTenAtMost(k, x)) ++k;
  }
  return k;
}

void DecimalDigits(uint8_t* area, double x) {
  Extended scaled = Extended(x) * kTenToThe17;
  // Below 10^18 the 64-bit integer store rounds as the packed-decimal store
  // does, and its integer turns into digits two at a time; the packed store
  // keeps the rest, where it gives its indefinite.
  if (scaled < kTenToThe18 && scaled > -kTenToThe18) {
    int64_t rounded = RoundToInt64(scaled);
    uint64_t magnitude = rounded < 0 ? 0 - static_cast<uint64_t>(rounded) : static_cast<uint64_t>(rounded);
    if (magnitude < kIntegerTenToThe18) {  // 10^18 - 1/2 and above round to 10^18
      PutNineDigits(area, static_cast<uint32_t>(magnitude / 1000000000));
      PutNineDigits(area + 9, static_cast<uint32_t>(magnitude % 1000000000));
      return;
    }
  }
  uint8_t packed[10];  // 18 BCD digits, least significant byte first, then the sign
  StorePackedDecimal(scaled, packed);
  for (int i = 0; i < 9; ++i) {
    area[2 * i] = static_cast<uint8_t>('0' + (packed[8 - i] >> 4));
    area[2 * i + 1] = static_cast<uint8_t>('0' + (packed[8 - i] & 0x0F));
  }
}

Extended HalfUnitInLastDigit(int32_t digits) {
  if (digits > kLargestPowerOfTen) return 0.0;
  return Extended(0.5) * PowerOfTen(-digits);
}

}  // namespace KZRT_EXTENDED_FORM
}  // namespace rt
