#include "exact_decimal.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <vector>

#include "big_natural.h"

namespace realtest {

namespace {

constexpr int kLowestPower = -324, kHighestPower = 308;
constexpr uint64_t kInfinityBits = 0x7FF0000000000000;

void Decompose(double x, uint64_t* significand, int* scale) {
  uint64_t bits = std::bit_cast<uint64_t>(x);
  int biased = static_cast<int>(bits >> 52 & 0x7FF);
  *significand = bits & ((uint64_t{1} << 52) - 1);
  *scale = -1074;
  if (biased != 0) {
    *significand |= uint64_t{1} << 52;
    *scale = biased - 1075;
  }
}

// bits(D_j) for every j: 10^j <= x exactly when bits(x) >= bits(D_j).
const std::vector<uint64_t>& Bounds() {
  static const std::vector<uint64_t> bounds = [] {
    std::vector<uint64_t> b;
    for (int j = kLowestPower; j <= kHighestPower; ++j) b.push_back(std::bit_cast<uint64_t>(SmallestDoubleAtLeast(j)));
    return b;
  }();
  return bounds;
}

}  // namespace

int CompareWithPowerOfTen(uint64_t significand, int scale, int j) {
  // 10^j = 5^j * 2^j; a negative power of five moves to the other side.
  if (j >= 0) return CompareScaled(BigNatural(significand), scale, BigNatural::PowerOfFive(j), j);
  BigNatural left(significand);
  left.MultiplyBy(BigNatural::PowerOfFive(-j));
  return CompareScaled(left, scale - j, BigNatural(1), 0);
}

int CompareDoubleWithPowerOfTen(double x, int j) {
  uint64_t significand;
  int scale;
  Decompose(x, &significand, &scale);
  return CompareWithPowerOfTen(significand, scale, j);
}

double SmallestDoubleAtLeast(int j) {
  if (j < kLowestPower || j > kHighestPower) throw std::out_of_range("power of ten");
  // Positive doubles are ordered like their bit patterns.
  uint64_t low = 1, high = kInfinityBits - 1;  // the answer lies in [low, high]
  while (low < high) {
    uint64_t middle = low + (high - low) / 2;
    if (CompareDoubleWithPowerOfTen(std::bit_cast<double>(middle), j) >= 0)
      high = middle;
    else
      low = middle + 1;
  }
  return std::bit_cast<double>(low);
}

double NearestDouble(int j) {
  double above = SmallestDoubleAtLeast(j);
  uint64_t aboveBits = std::bit_cast<uint64_t>(above);
  if (CompareDoubleWithPowerOfTen(above, j) == 0) return above;
  double below = std::bit_cast<double>(aboveBits - 1);
  // The midpoint of the two, with one bit more.
  uint64_t a, b;
  int aScale, bScale;
  Decompose(below, &a, &aScale);
  Decompose(above, &b, &bScale);
  int scale = std::min(aScale, bScale);
  uint64_t sum = (a << (aScale - scale)) + (b << (bScale - scale));
  return CompareWithPowerOfTen(sum, scale - 1, j) > 0 ? below : above;
}

int ExactDecimalExponent(double x) {
  const std::vector<uint64_t>& bounds = Bounds();
  uint64_t bits = std::bit_cast<uint64_t>(x);
  // The number of bounds at or below x: 10^(k-1) <= x for the largest such.
  size_t count = std::upper_bound(bounds.begin(), bounds.end(), bits) - bounds.begin();
  return kLowestPower + static_cast<int>(count);
}

}  // namespace realtest
