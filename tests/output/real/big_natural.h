// Arbitrary natural numbers for the reference: just what exact comparisons
// of doubles with powers of ten need.
#pragma once

#include <cstdint>
#include <vector>

namespace realtest {

class BigNatural {
 public:
  BigNatural() = default;
  explicit BigNatural(uint64_t value);

  static BigNatural PowerOfFive(int exponent);

  BigNatural& MultiplyBy(const BigNatural& other);
  BigNatural& ShiftLeft(int bits);
  int BitLength() const;
  bool IsZero() const { return limbs_.empty(); }

  friend int Compare(const BigNatural& a, const BigNatural& b);

 private:
  void Trim();
  std::vector<uint32_t> limbs_;  // least significant first, no leading zero limbs
};

// The sign of a * 2^aScale - b * 2^bScale.
int CompareScaled(BigNatural a, int aScale, BigNatural b, int bScale);

}  // namespace realtest
