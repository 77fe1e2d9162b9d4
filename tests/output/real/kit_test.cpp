// The numeric kit against exact arithmetic: the tables, the powers of ten,
// the decimal exponent next to every power of ten, the packed-decimal digits.
// Built once for each form of the extended type the target has.

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "exact_decimal.h"
#include "output/real_exact_power.h"
#include "output/real_kit.h"
#include "reference_real.h"

namespace {

using realtest::Extended;

double Bits(uint64_t bits) { return std::bit_cast<double>(bits); }
uint64_t BitsOf(double x) { return std::bit_cast<uint64_t>(x); }

// The kit's extended value for the reference, from either form.
template <typename Kit>
Extended FromKit(Kit x) {
  if constexpr (std::is_same_v<Kit, long double>)
    return realtest::ExtendedFromLongDouble(x);
  else
    return realtest::ExtendedFromImage(x.Significand(), x.SignAndExponent());
}

std::string Digits(double x) {
  uint8_t area[rt::kDigitAreaSize];
  std::memset(area, '*', sizeof area);
  rt::DecimalDigits(area, x);
  EXPECT_EQ(area[18], '*') << "only 18 positions are filled";
  return std::string(reinterpret_cast<char*>(area), 18);
}

TEST(PowerTables, HoldTheNearestDoubles) {
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(BitsOf(rt::kPositivePowersOfTen[i]), BitsOf(realtest::NearestDouble(1 << i))) << i;
    EXPECT_EQ(BitsOf(rt::kNegativePowersOfTen[i]), BitsOf(realtest::NearestDouble(-(1 << i)))) << i;
  }
}

TEST(PowerOfTen, IsTheExtendedProductOfTheTableEntries) {
  for (int n = -511; n <= 511; ++n)
    ASSERT_EQ(FromKit(rt::PowerOfTen(n)), realtest::ReferencePowerOfTen(n)) << n;
}

TEST(PowerOfTen, IsExactUpTo27AndStopsAt511) {
  rt::Extended exact = 1.0;
  for (int n = 0; n <= 27; ++n, exact *= rt::Extended(10.0)) EXPECT_TRUE(rt::PowerOfTen(n) == exact) << n;
  EXPECT_TRUE(rt::PowerOfTen(512) == rt::PowerOfTen(511));
  EXPECT_TRUE(rt::PowerOfTen(INT32_MAX) == rt::PowerOfTen(511));
  EXPECT_TRUE(rt::PowerOfTen(-512) == rt::PowerOfTen(-511));
  EXPECT_TRUE(rt::PowerOfTen(INT32_MIN) == rt::PowerOfTen(-511));
}

TEST(HalfUnitInLastDigit, IsHalfThePowerAndNothingBeyond511) {
  const rt::Extended half = 0.5;
  EXPECT_TRUE(rt::HalfUnitInLastDigit(0) == half);
  EXPECT_EQ(FromKit(rt::HalfUnitInLastDigit(3)), realtest::Halve(realtest::ReferencePowerOfTen(-3)));
  EXPECT_EQ(FromKit(rt::HalfUnitInLastDigit(511)), realtest::Halve(realtest::ReferencePowerOfTen(-511)));
  EXPECT_EQ(FromKit(rt::HalfUnitInLastDigit(512)), Extended{});
  EXPECT_EQ(FromKit(rt::HalfUnitInLastDigit(32760)), Extended{});
}

TEST(IsNotFinite, LooksAtTheExponentBitsOnly) {
  struct Case {
    uint64_t bits;
    bool notFinite;
  } cases[] = {{0x7FF0000000000000, true},  {0xFFF0000000000000, true},  {0x7FF8000000000000, true},
               {0x7FF0000000000001, true},  {0xFFFFFFFFFFFFFFFF, true},  {0x7FEFFFFFFFFFFFFF, false},
               {0x0000000000000001, false}, {0x8000000000000000, false}, {0x0000000000000000, false},
               {0x3FF0000000000000, false}};
  for (const Case& c : cases) {
    double value = Bits(c.bits);
    EXPECT_EQ(rt::IsNotFinite(&value), c.notFinite) << std::hex << c.bits;
  }
}

TEST(ScaleByPowerOfTen, RoundsTheExtendedProductToADouble) {
  double unchanged = Bits(0x0000000000000003);
  rt::ScaleByPowerOfTen(0, &unchanged);
  EXPECT_EQ(BitsOf(unchanged), 0x0000000000000003u);
  std::mt19937_64 random(11);
  for (int i = 0; i < 20000; ++i) {
    double x = Bits(random() % 0x7FE0000000000000 + 1);
    int k = realtest::ExactDecimalExponent(x);
    int n = 1 - k + static_cast<int>(random() % 5) - 2;  // near the range [1, 10)
    double scaled = x;
    rt::ScaleByPowerOfTen(n, &scaled);
    double expected = realtest::RoundToDouble(
        realtest::Multiply(realtest::ExactExtended(x), realtest::ReferencePowerOfTen(n)));
    ASSERT_EQ(BitsOf(scaled), BitsOf(expected)) << x << " " << n;
  }
}

// Why the fixed form needs no repair below 1 after scaling: at the smallest
// double of every decade the scaled value is at least 1 (and rounding is
// monotonic above it).  The floating form divides by a power rounded to a
// double, which can come out above the value.
TEST(ScaleByPowerOfTen, KeepsEveryDecadeAtOrAboveOne) {
  int belowOneWithADoubleDivisor = 0;
  for (int j = -324; j <= 308; ++j) {
    double x = realtest::SmallestDoubleAtLeast(j);
    double scaled = x;
    rt::ScaleByPowerOfTen(-j, &scaled);
    EXPECT_GE(scaled, 1.0) << j;
    if (j >= -306 && rt::Extended(x) / rt::Extended(static_cast<double>(rt::PowerOfTen(j))) < rt::Extended(1.0))
      ++belowOneWithADoubleDivisor;
  }
  EXPECT_GT(belowOneWithADoubleDivisor, 0);
}

struct ExponentCase {
  double x;
  int32_t k;
};

TEST(DecimalExponent, KnownValues) {
  ExponentCase cases[] = {{1.0, 1},
                          {10.0, 2},
                          {9.999999999999998, 1},
                          {0.1, 0},  // the double is above 1/10
                          {1e22, 23},
                          {1e23, 23},  // the double is below 10^23
                          {Bits(1), -323},
                          {DBL_MIN, -307},
                          {DBL_MAX, 309},
                          {123.0, 3},
                          {0.001234, -2}};
  for (const ExponentCase& c : cases) EXPECT_EQ(rt::DecimalExponent(c.x), c.k) << c.x;
}

// Where the extended approximations could be on the wrong side, next to
// every power of ten, every double is checked.
TEST(DecimalExponent, IsExactAroundEveryPowerOfTen) {
  int64_t checked = 0;
  for (int j = -324; j <= 308; ++j) {
    uint64_t bound = BitsOf(realtest::SmallestDoubleAtLeast(j));
    for (int64_t offset = -1100; offset <= 1100; ++offset) {
      int64_t bits = static_cast<int64_t>(bound) + offset;
      if (bits < 1 || bits > 0x7FEFFFFFFFFFFFFF) continue;
      double x = Bits(static_cast<uint64_t>(bits));
      ASSERT_EQ(rt::DecimalExponent(x), realtest::ExactDecimalExponent(x)) << std::hexfloat << x << " j " << j;
      ++checked;
    }
  }
  EXPECT_GT(checked, 1300000);
}

TEST(DecimalExponent, IsExactOnRandomDoubles) {
  std::mt19937_64 random(12);
  for (int i = 0; i < 200000; ++i) {
    double x = Bits(random() % 0x7FF0000000000000);
    if (x == 0) continue;
    ASSERT_EQ(rt::DecimalExponent(x), realtest::ExactDecimalExponent(x)) << std::hexfloat << x;
  }
}

TEST(PowerOfTenAtMost, DecidesAtTheSmallestDoubleNotBelow) {
  for (int j = -324; j <= 308; ++j) {
    double bound = realtest::SmallestDoubleAtLeast(j);
    EXPECT_TRUE(rt::PowerOfTenAtMost(j, bound)) << j;
    if (BitsOf(bound) > 1) {
      EXPECT_FALSE(rt::PowerOfTenAtMost(j, Bits(BitsOf(bound) - 1))) << j;
    }
  }
  EXPECT_TRUE(rt::PowerOfTenAtMost(0, 1.0));
  EXPECT_TRUE(rt::PowerOfTenAtMost(22, 1e22));
  EXPECT_FALSE(rt::PowerOfTenAtMost(23, 1e23));
  EXPECT_FALSE(rt::PowerOfTenAtMost(309, DBL_MAX));
  EXPECT_FALSE(rt::PowerOfTenAtMost(401, DBL_MAX));
  EXPECT_FALSE(rt::PowerOfTenAtMost(INT32_MAX, DBL_MAX));
  EXPECT_TRUE(rt::PowerOfTenAtMost(-324, Bits(1)));
  EXPECT_FALSE(rt::PowerOfTenAtMost(-323, Bits(1)));
  EXPECT_TRUE(rt::PowerOfTenAtMost(-401, Bits(1)));
  EXPECT_TRUE(rt::PowerOfTenAtMost(INT32_MIN, Bits(1)));
}

TEST(DecimalDigits, PackedDecimalStoreRoundsToNearestEven) {
  struct Case {
    double x;
    const char* digits;
  } cases[] = {
      {1.0, "100000000000000000"},
      {2.5, "250000000000000000"},
      {9.999999999999998, "999999999999999822"},
      {1.0 + 0x1p-18, "100000381469726562"},  // x * 10^17 ends in .5: down to even
      {1.0 + 3 * 0x1p-18, "100001144409179688"},  // .5 again: up to even
      {3.0, "300000000000000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(Digits(c.x), c.digits) << c.x;
}

// The digits as the packed-decimal store alone gives them, for any x.
std::string PackedStoreDigits(double x) {
  uint8_t packed[10];
  rt::StorePackedDecimal(rt::Extended(x) * rt::PowerOfTen(17), packed);
  std::string digits;
  for (int i = 8; i >= 0; --i) {
    digits += static_cast<char>('0' + (packed[i] >> 4));
    digits += static_cast<char>('0' + (packed[i] & 0x0F));
  }
  return digits;
}

// The integer store takes the values below 10^18 and the packed store the
// rest: together they give the packed store's digits for every value, the
// edges of [1, 10), its indefinite beyond, either sign, and every binade.
TEST(DecimalDigits, AreThePackedStoresForEveryValue) {
  std::vector<double> values = {1.0,  9.999999999999998, 10.0,    10.000000000000002, 99.5,   1e300,
                                -1.0, -9.999999999999998, -10.0, 0.0,                -0.0,   0.5,
                                1e-5, 4.9e-324,           DBL_MAX, -DBL_MAX,          1e-17, 5e-18};
  std::mt19937_64 random(29);
  for (int i = 0; i < 20000; ++i) {
    values.push_back(std::uniform_real_distribution<double>(1.0, 10.0)(random));
    double any = Bits(random());
    if (std::isfinite(any)) values.push_back(any);
  }
  for (double x : values) ASSERT_EQ(Digits(x), PackedStoreDigits(x)) << std::hexfloat << x;
}

TEST(DecimalDigits, MatchTheReference) {
  std::mt19937_64 random(13);
  for (int i = 0; i < 100000; ++i) {
    double x = 1.0 + std::uniform_real_distribution<double>(0.0, 9.0)(random);
    if (x >= 10.0) continue;
    ASSERT_EQ(Digits(x), realtest::ReferenceDigits(x)) << std::hexfloat << x;
  }
}

}  // namespace
