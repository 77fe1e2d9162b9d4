#include "output/real_exact_power.h"

#include <bit>

namespace rt {

namespace {

// An unsigned integer of up to 32 limbs of 32 bits, least significant first:
// enough for 5^400 times a 53-bit significand, or either of them shifted to
// the length of the other.
struct Natural {
  static constexpr int32_t kLimbs = 34;
  uint32_t limb[kLimbs];
  int32_t used;  // limbs in use; the top one is not 0 (none for zero)
};

void SetNatural(Natural* n, uint64_t value) {
  n->used = 0;
  for (; value != 0; value >>= 32) n->limb[n->used++] = static_cast<uint32_t>(value);
}

void MultiplyNatural(Natural* n, uint32_t factor) {
  uint64_t carry = 0;
  for (int32_t i = 0; i < n->used; ++i) {
    uint64_t product = static_cast<uint64_t>(n->limb[i]) * factor + carry;
    n->limb[i] = static_cast<uint32_t>(product);
    carry = product >> 32;
  }
  if (carry != 0) n->limb[n->used++] = static_cast<uint32_t>(carry);
}

void MultiplyByPowerOfFive(Natural* n, int32_t exponent) {
  constexpr uint32_t kFiveToThe13 = 1220703125;
  for (; exponent >= 13; exponent -= 13) MultiplyNatural(n, kFiveToThe13);
  uint32_t rest = 1;
  for (; exponent > 0; --exponent) rest *= 5;
  MultiplyNatural(n, rest);
}

int32_t BitLength(const Natural* n) {
  if (n->used == 0) return 0;
  return 32 * n->used - std::countl_zero(n->limb[n->used - 1]);
}

void ShiftNaturalLeft(Natural* n, int32_t bits) {
  int32_t whole = bits / 32, part = bits % 32;
  int32_t used = n->used + whole + 1;
  for (int32_t i = used - 1; i >= 0; --i) {
    int32_t from = i - whole;
    uint64_t high = from >= 0 && from < n->used ? n->limb[from] : 0;
    uint64_t low = from - 1 >= 0 && from - 1 < n->used ? n->limb[from - 1] : 0;
    n->limb[i] = static_cast<uint32_t>(((high << 32 | low) << part) >> 32);
  }
  n->used = used;
  while (n->used > 0 && n->limb[n->used - 1] == 0) --n->used;
}

int CompareNaturals(const Natural* a, const Natural* b) {
  if (a->used != b->used) return a->used < b->used ? -1 : 1;
  for (int32_t i = a->used - 1; i >= 0; --i)
    if (a->limb[i] != b->limb[i]) return a->limb[i] < b->limb[i] ? -1 : 1;
  return 0;
}

// Compares left * 2^leftScale with right * 2^rightScale (both nonzero).
int CompareScaled(Natural* left, int32_t leftScale, Natural* right, int32_t rightScale) {
  int32_t leftTop = BitLength(left) + leftScale, rightTop = BitLength(right) + rightScale;
  if (leftTop != rightTop) return leftTop < rightTop ? -1 : 1;
  // Equal top bits: aligning the scales keeps both within the longer length.
  if (leftScale > rightScale) ShiftNaturalLeft(left, leftScale - rightScale);
  if (rightScale > leftScale) ShiftNaturalLeft(right, rightScale - leftScale);
  return CompareNaturals(left, right);
}

}  // namespace

bool PowerOfTenAtMost(int32_t j, double x) {
  // Beyond these every positive double is below, respectively above.
  if (j > 400) return false;
  if (j < -400) return true;
  uint64_t bits = std::bit_cast<uint64_t>(x);
  int32_t biased = static_cast<int32_t>(bits >> 52 & 0x7FF);
  uint64_t significand = bits & 0x000FFFFFFFFFFFFF;
  int32_t scale = -1074;  // x = significand * 2^scale
  if (biased != 0) {
    significand |= uint64_t{1} << 52;
    scale = biased - 1075;
  }
  Natural value, power;
  SetNatural(&value, significand);
  SetNatural(&power, 1);
  // 10^j = 5^j * 2^j; for j < 0 the power of five moves to the other side.
  if (j >= 0) {
    MultiplyByPowerOfFive(&power, j);
    return CompareScaled(&power, j, &value, scale) <= 0;
  }
  MultiplyByPowerOfFive(&value, -j);
  return CompareScaled(&power, 0, &value, scale - j) <= 0;
}

}  // namespace rt
