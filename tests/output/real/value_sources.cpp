/*
 * Produces test doubles and hands each to a visitor together with the form, width and fraction
 * digits to write it with. ForEachItem owns the one random engine and passes it by reference to
 * the helpers, so an extra draw anywhere shifts the items that follow it. NearPowersOfTen draws
 * nothing and walks a fixed grid instead. Most of the sources leave the forms to VisitBoth, while
 * Halfway and NearPowersOfTen choose theirs to fit the value.
 */
#include "value_sources.h"

#include <bit>
#include <cstdlib>
#include <random>
#include <string>

#include "exact_decimal.h"
#include "uint128.h"

namespace realtest {

namespace {

using Random = std::mt19937_64;

// Both ends are included. The standard fixes the engine's output but not the distribution's
// algorithm, so a seed can give other values with another standard library.
int64_t Uniform(Random& random, int64_t low, int64_t high) {
  return std::uniform_int_distribution<int64_t>(low, high)(random);
}

int32_t FloatWidth(Random& random) {
  int64_t pick = Uniform(random, 0, 99);
  if (pick < 60) return static_cast<int32_t>(Uniform(random, 9, 25));
  if (pick < 70) return static_cast<int32_t>(Uniform(random, 0, 8));
  if (pick < 90) return static_cast<int32_t>(Uniform(random, 26, 60));
  // 519 and 520 leave 511 and 512 fraction digits, the two sides of the limit beyond which the
  // reference's rounding term is 0.
  const int32_t wide[] = {100, 519, 520, 1000, 32760};
  return wide[Uniform(random, 0, 4)];
}

int32_t FractionDigits(Random& random) {
  int64_t pick = Uniform(random, 0, 99);
  if (pick < 55) return static_cast<int32_t>(Uniform(random, 0, 18));
  if (pick < 80) return static_cast<int32_t>(Uniform(random, 19, 40));
  if (pick < 95) return static_cast<int32_t>(Uniform(random, 41, 340));
  return static_cast<int32_t>(Uniform(random, 341, 700));
}

int32_t FixedWidth(Random& random, int32_t fractionDigits) {
  int64_t pick = Uniform(random, 0, 99);
  if (pick < 50) return 0;
  if (pick < 90) return fractionDigits + static_cast<int32_t>(Uniform(random, 0, 30));
  return fractionDigits + static_cast<int32_t>(Uniform(random, 31, 300));
}

// One item of each form with drawn widths and fraction digits.
void VisitBoth(Random& random, double value, const std::function<void(const RealItem&)>& visit) {
  visit({value, false, 0, FloatWidth(random)});
  int32_t fd = FractionDigits(random);
  // The fraction digits are drawn beforehand because the width is built on them.
  visit({value, true, fd, FixedWidth(random, fd)});
}

double Signed(Random& random, double value) { return Uniform(random, 0, 3) == 0 ? -value : value; }

// The significant digits of v / 2^t written exactly (v odd): v * 5^t.
int SignificantDigitsOfDyadic(uint64_t v, int t) {
  UInt128 n = v;
  // The one caller passes v below 2^52 and t up to 25, so the product stays below 2^111. For 3 /
  // 2^2 = 0.75 it is 75, two digits.
  for (int i = 0; i < t; ++i) n *= 5;
  int digits = 0;
  for (; n != 0; n /= 10) ++digits;
  return digits;
}

int64_t NearPowersOfTen(const std::function<void(const RealItem&)>& visit) {
  int64_t values = 0;
  for (int j = -324; j <= 308; ++j) {
    uint64_t bound = std::bit_cast<uint64_t>(SmallestDoubleAtLeast(j));
    for (int offset = -8; offset <= 8; ++offset) {
      // Consecutive bit patterns of positive doubles are consecutive values, so the offset counts
      // neighbours. A negative offset works through unsigned wraparound.
      uint64_t bits = bound + static_cast<uint64_t>(offset);
      // Skips zero, infinity and NaN patterns, and also the huge patterns left when an offset
      // wraps below zero.
      if (bits == 0 || bits > 0x7FEFFFFFFFFFFFFF) continue;
      double value = std::bit_cast<double>(bits);
      ++values;
      for (int32_t width = 9; width <= 26; ++width) visit({value, false, 0, width});
      visit({-value, false, 0, 40});
      for (int32_t fd = 0; fd <= 20; ++fd) visit({value, true, fd, 0});
      // This width has room for one integer digit, the point and the fraction; values from 10
      // upwards outgrow it.
      for (int32_t fd : {25, 40, 330}) visit({value, true, fd, fd + 2});
      visit({-value, true, 3, 0});
    }
  }
  return values;
}

void Halfway(Random& random, const std::function<void(const RealItem&)>& visit) {
  if (Uniform(random, 0, 1) == 0) {
    // v / 2^t with v odd: t fraction digits, the last a 5.
    int t = static_cast<int>(Uniform(random, 1, 30));
    // Keeps v within 52 bits, so that it converts to a double and scales by 2^-t without rounding.
    int integerBits = static_cast<int>(Uniform(random, 0, 52 - t));
    uint64_t v = static_cast<uint64_t>(Uniform(random, 0, (int64_t{1} << (t + integerBits)) - 1)) | 1;
    double value = std::ldexp(static_cast<double>(v), -t);
    int32_t fd = t - 1;  // the last digit shown is followed by the 5
    // One time in four the digit count may move by one, to either side of the halfway place; with
    // t = 1 that can reach -1, hence the clamp.
    if (Uniform(random, 0, 3) == 0) fd += static_cast<int32_t>(Uniform(random, -1, 1));
    if (fd < 0) fd = 0;
    visit({Signed(random, value), true, fd, Uniform(random, 0, 1) ? 0 : fd + 3});
    int s = t <= 25 ? SignificantDigitsOfDyadic(v, t) : 0;
    // A width of s + 6 shows s - 1 significant digits and so drops just the final 5: 7.25 has
    // three and gets width 9. The limits on s keep the width in 9 to 25, where each character adds
    // a digit.
    visit({Signed(random, value), false, 0, s >= 3 && s <= 19 ? s + 6 : FloatWidth(random)});
  } else {
    // Integers ending in 5, halfway at their last digit but one.
    uint64_t n = static_cast<uint64_t>(Uniform(random, 10, 900719925474098)) * 10 + 5;
    int digits = static_cast<int>(std::to_string(n).size());
    visit({Signed(random, static_cast<double>(n)), false, 0, digits + 6});
    int32_t fd = static_cast<int32_t>(Uniform(random, 0, 3));
    // Two fraction digits stop right before the 5, as in 0.105. The quotient is itself rounded, so
    // it may lie slightly off the halfway point.
    visit({static_cast<double>(n) / 1000.0, true, fd, 0});
  }
}

}  // namespace

int64_t ForEachItem(Source source, int64_t count, uint64_t seed, const std::function<void(const RealItem&)>& visit) {
  Random random(seed);
  if (source == Source::NearPowersOfTen) return NearPowersOfTen(visit);
  for (int64_t i = 0; i < count; ++i) {
    switch (source) {
      case Source::RandomBits:
        VisitBoth(random, std::bit_cast<double>(static_cast<uint64_t>(random())), visit);
        break;
      case Source::Subnormals: {
        uint64_t bits;
        if (Uniform(random, 0, 3) != 0) {
          int length = static_cast<int>(Uniform(random, 1, 52));
          // Drawing the length first makes short patterns as frequent as long ones; 52 bits at
          // most leave the exponent field zero.
          bits = static_cast<uint64_t>(random()) >> (64 - length);
          if (bits == 0) bits = 1;
        } else {
          // Exponent fields 1 to 7 lie around the bound below which ReferenceFloat scales by 100.
          bits = static_cast<uint64_t>(Uniform(random, 1, 7)) << 52 |
                 (static_cast<uint64_t>(random()) & 0x000FFFFFFFFFFFFF);
        }
        VisitBoth(random, Signed(random, std::bit_cast<double>(bits)), visit);
        break;
      }
      case Source::Halfway:
        Halfway(random, visit);
        break;
      case Source::ShortDecimals: {
        int digits = static_cast<int>(Uniform(random, 1, 6));
        int64_t limit = 1;
        for (int d = 0; d < digits; ++d) limit *= 10;
        std::string text = std::to_string(Uniform(random, 1, limit - 1)) + "e" + std::to_string(Uniform(random, -40, 40));
        VisitBoth(random, Signed(random, std::strtod(text.c_str(), nullptr)), visit);
        break;
      }
      case Source::Integers: {
        double value;
        if (Uniform(random, 0, 3) == 0)
          value = std::ldexp(1.0, static_cast<int>(Uniform(random, 0, 1023))) *
                  (1.0 + static_cast<double>(Uniform(random, -4, 4)) * 0x1p-52);
        else
          value = static_cast<double>(Uniform(random, 0, int64_t{1} << 53));
        VisitBoth(random, Signed(random, value), visit);
        break;
      }
      // Not reached, since this source returns before the loop; it completes the switch.
      case Source::NearPowersOfTen:
        break;
    }
  }
  return count;
}

}  // namespace realtest
