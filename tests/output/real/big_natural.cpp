/*
 * Natural numbers of any size are kept as 32-bit limbs, lowest first, for exact comparison of
 * values scaled by powers of two. Zero is the empty vector, and arithmetic ends in Trim so that
 * the top limb is never zero. BitLength and Compare rely on that: they judge size from the limb
 * count.
 */
#include "big_natural.h"

#include <cstddef>
#include <map>

namespace realtest {

BigNatural::BigNatural(uint64_t value) {
  for (; value != 0; value >>= 32) limbs_.push_back(static_cast<uint32_t>(value));
}

BigNatural BigNatural::PowerOfFive(int exponent) {
  static std::map<int, BigNatural> known;
  auto found = known.find(exponent);
  // Returned by value, so a caller may multiply or shift its copy without changing the stored
  // power.
  if (found != known.end()) return found->second;
  BigNatural power(1);
  BigNatural five(5);
  for (int i = 0; i < exponent; ++i) power.MultiplyBy(five);
  known.emplace(exponent, power);
  return power;
}

BigNatural& BigNatural::MultiplyBy(const BigNatural& other) {
  std::vector<uint32_t> product(limbs_.size() + other.limbs_.size() + 1, 0);
  for (size_t i = 0; i < limbs_.size(); ++i) {
    uint64_t carry = 0;
    for (size_t j = 0; j < other.limbs_.size(); ++j) {
      // Cannot overflow: (2^32-1)^2 + 2(2^32-1) is exactly 2^64-1.
      uint64_t t = uint64_t{limbs_[i]} * other.limbs_[j] + product[i + j] + carry;
      product[i + j] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    for (size_t k = i + other.limbs_.size(); carry != 0; ++k) {
      uint64_t t = uint64_t{product[k]} + carry;
      product[k] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
  }
  limbs_ = std::move(product);
  Trim();
  return *this;
}

BigNatural& BigNatural::ShiftLeft(int bits) {
  if (IsZero() || bits == 0) return *this;
  int whole = bits / 32, part = bits % 32;
  std::vector<uint32_t> shifted(limbs_.size() + whole + 1, 0);
  for (size_t i = 0; i < limbs_.size(); ++i) {
    // Widened first, so a part of 0 leaves the upper half zero instead of needing a 32-bit shift
    // by 32.
    uint64_t v = uint64_t{limbs_[i]} << part;
    shifted[i + whole] |= static_cast<uint32_t>(v);
    shifted[i + whole + 1] |= static_cast<uint32_t>(v >> 32);
  }
  limbs_ = std::move(shifted);
  Trim();
  return *this;
}

int BigNatural::BitLength() const {
  if (limbs_.empty()) return 0;
  int top = 0;
  for (uint32_t v = limbs_.back(); v != 0; v >>= 1) ++top;
  return static_cast<int>(32 * (limbs_.size() - 1)) + top;
}

void BigNatural::Trim() {
  while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
}

int Compare(const BigNatural& a, const BigNatural& b) {
  if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
  for (size_t i = a.limbs_.size(); i-- > 0;)
    if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
  return 0;
}

int CompareScaled(BigNatural a, int aScale, BigNatural b, int bScale) {
  if (a.IsZero() || b.IsZero()) return a.IsZero() == b.IsZero() ? 0 : (a.IsZero() ? -1 : 1);
  // Differing bit lengths settle it without shifting: 3*2^4 has 2+4 bits, 5*2^2 has 3+2, so the
  // first is larger.
  if (a.BitLength() + aScale != b.BitLength() + bScale) return a.BitLength() + aScale < b.BitLength() + bScale ? -1 : 1;
  // Only the difference is shifted, so negative scales work too.
  if (aScale > bScale) a.ShiftLeft(aScale - bScale);
  if (bScale > aScale) b.ShiftLeft(bScale - aScale);
  return Compare(a, b);
}

}  // namespace realtest
