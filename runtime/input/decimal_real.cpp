#include "input/decimal_real.h"

namespace rt {

namespace {

// Far beyond every exponent that matters, and far from overflowing when
// digits are counted onto it.
constexpr int32_t kExponentLimit = 1 << 28;

int32_t Clamped(int64_t exponent) {
  if (exponent > kExponentLimit) return kExponentLimit;
  if (exponent < -kExponentLimit) return -kExponentLimit;
  return static_cast<int32_t>(exponent);
}

// A natural number of up to kWords 32-bit words, least significant first.
// The largest the conversion makes is about 2,700 bits: the digits shifted
// over the power of five of an exponent near the least denormal.
constexpr uint32_t kWords = 96;

struct Natural {
  uint32_t words[kWords];
  uint32_t size;  // words in use; the top one is not 0
};

void SetSmall(Natural* n, uint32_t value) {
  n->words[0] = value;
  n->size = value != 0 ? 1 : 0;
}

// n := n * factor + addend.
void MultiplyAdd(Natural* n, uint32_t factor, uint32_t addend) {
  uint64_t carry = addend;
  for (uint32_t i = 0; i < n->size; ++i) {
    uint64_t product = static_cast<uint64_t>(n->words[i]) * factor + carry;
    n->words[i] = static_cast<uint32_t>(product);
    carry = product >> 32;
  }
  if (carry != 0) n->words[n->size++] = static_cast<uint32_t>(carry);
}

uint32_t BitLength(const Natural& n) {
  if (n.size == 0) return 0;
  return (n.size - 1) * 32 + (32 - static_cast<uint32_t>(__builtin_clz(n.words[n.size - 1])));
}

void ShiftLeft(Natural* n, uint32_t bits) {
  if (n->size == 0 || bits == 0) return;
  uint32_t whole = bits / 32, part = bits % 32;
  uint32_t size = n->size + whole + 1;
  for (uint32_t i = size; i-- > 0;) {
    uint64_t high = i >= whole && i - whole < n->size ? n->words[i - whole] : 0;
    uint64_t low = i >= whole + 1 && i - whole - 1 < n->size ? n->words[i - whole - 1] : 0;
    n->words[i] = static_cast<uint32_t>(((high << 32 | low) << part) >> 32);
  }
  n->size = size;
  while (n->size > 0 && n->words[n->size - 1] == 0) --n->size;
}

void ShiftRightOne(Natural* n) {
  for (uint32_t i = 0; i < n->size; ++i) {
    uint32_t next = i + 1 < n->size ? n->words[i + 1] : 0;
    n->words[i] = n->words[i] >> 1 | next << 31;
  }
  while (n->size > 0 && n->words[n->size - 1] == 0) --n->size;
}

int Compare(const Natural& a, const Natural& b) {
  if (a.size != b.size) return a.size < b.size ? -1 : 1;
  for (uint32_t i = a.size; i-- > 0;)
    if (a.words[i] != b.words[i]) return a.words[i] < b.words[i] ? -1 : 1;
  return 0;
}

// a := a - b, with a >= b.
void Subtract(Natural* a, const Natural& b) {
  int64_t borrow = 0;
  for (uint32_t i = 0; i < a->size; ++i) {
    int64_t difference = static_cast<int64_t>(a->words[i]) - (i < b.size ? b.words[i] : 0) - borrow;
    borrow = difference < 0;
    a->words[i] = static_cast<uint32_t>(difference);
  }
  while (a->size > 0 && a->words[a->size - 1] == 0) --a->size;
}

// n := n * 5^power.
void MultiplyByPowerOfFive(Natural* n, uint32_t power) {
  constexpr uint32_t kFiveToThe13 = 1220703125;
  for (; power >= 13; power -= 13) MultiplyAdd(n, kFiveToThe13, 0);
  uint32_t rest = 1;
  for (; power > 0; --power) rest *= 5;
  MultiplyAdd(n, rest, 0);
}

void DigitsToNatural(const DecimalReal& real, Natural* n) {
  SetSmall(n, 0);
  uint32_t i = 0;
  // Nine digits at a time.
  for (; i + 9 <= real.count; i += 9) {
    uint32_t chunk = 0;
    for (uint32_t k = 0; k < 9; ++k) chunk = chunk * 10 + real.digits[i + k];
    MultiplyAdd(n, 1000000000, chunk);
  }
  for (; i < real.count; ++i) MultiplyAdd(n, 10, real.digits[i]);
}

constexpr uint64_t kSignBit = uint64_t{1} << 63;

// The double nearest to quotient * 2^scale, where `inexact` says that the
// exact value lies a little above quotient (a nonzero remainder).  The
// quotient has 57 or 58 bits.  False when it rounds beyond the largest
// double.
bool RoundToDouble(uint64_t quotient, bool inexact, int32_t scale, uint64_t* magnitude) {
  int32_t length = 64 - __builtin_clzll(quotient);
  int32_t exponent = length - 1 + scale;  // of the leading bit
  int32_t kept = 53;
  if (exponent < -1022) kept = 53 - (-1022 - exponent);
  if (kept < 0) {
    // Below half the least denormal.
    *magnitude = 0;
    return true;
  }
  int32_t dropped = length - kept;  // at least 4
  uint64_t mantissa = quotient >> dropped;
  uint64_t rest = quotient & ((uint64_t{1} << dropped) - 1);
  uint64_t half = uint64_t{1} << (dropped - 1);
  if (rest > half || (rest == half && (inexact || (mantissa & 1)))) ++mantissa;
  if (kept == 53) {
    if (mantissa == uint64_t{1} << 53) {
      mantissa >>= 1;
      ++exponent;
    }
    if (exponent > 1023) return false;
    *magnitude = static_cast<uint64_t>(exponent + 1023) << 52 | (mantissa & ((uint64_t{1} << 52) - 1));
    return true;
  }
  // A denormal: the mantissa counts units of 2^-1074, and a carry into bit 52
  // is the least normal number, whose encoding that is.
  *magnitude = mantissa;
  return true;
}

}  // namespace

void StartDecimalReal(DecimalReal* real) {
  real->count = 0;
  real->exponent = 0;
  real->dropped = false;
  real->negative = false;
}

void AddIntegerDigit(DecimalReal* real, uint8_t digit) {
  if (real->count == 0 && digit == 0) return;
  if (real->count < kRealDigitsKept) {
    real->digits[real->count++] = digit;
    return;
  }
  real->exponent = Clamped(int64_t{real->exponent} + 1);
  if (digit != 0) real->dropped = true;
}

void AddFractionDigit(DecimalReal* real, uint8_t digit) {
  if (real->count == 0 && digit == 0) {
    real->exponent = Clamped(int64_t{real->exponent} - 1);
    return;
  }
  if (real->count < kRealDigitsKept) {
    real->digits[real->count++] = digit;
    real->exponent = Clamped(int64_t{real->exponent} - 1);
    return;
  }
  if (digit != 0) real->dropped = true;
}

void AddDecimalExponent(DecimalReal* real, int32_t exponent) {
  real->exponent = Clamped(int64_t{real->exponent} + exponent);
}

bool DecimalRealToDouble(const DecimalReal* real, uint64_t* bits) {
  uint64_t sign = real->negative ? kSignBit : 0;
  if (real->count == 0) {
    *bits = sign;
    return true;
  }
  // A dropped nonzero tail becomes one more digit 1: it lies beyond every
  // digit of a halfway point, so it decides ties and nothing else.
  DecimalReal copy;
  const DecimalReal* used = real;
  if (real->dropped) {
    copy = *real;
    copy.digits[copy.count++] = 1;
    copy.exponent = Clamped(int64_t{copy.exponent} - 1);
    used = &copy;
  }
  int32_t count = static_cast<int32_t>(used->count);
  int32_t exponent = used->exponent;
  // 10^(count + exponent - 1) <= value < 10^(count + exponent).
  if (count + exponent > 310) return false;
  if (count + exponent < -324) {
    *bits = sign;
    return true;
  }
  // value = numerator / denominator * 2^exponent.
  Natural numerator, denominator;
  DigitsToNatural(*used, &numerator);
  SetSmall(&denominator, 1);
  if (exponent >= 0)
    MultiplyByPowerOfFive(&numerator, static_cast<uint32_t>(exponent));
  else
    MultiplyByPowerOfFive(&denominator, static_cast<uint32_t>(-exponent));
  // Scale so that the quotient has 57 or 58 bits.
  int32_t shift = 57 - (static_cast<int32_t>(BitLength(numerator)) - static_cast<int32_t>(BitLength(denominator)));
  if (shift > 0)
    ShiftLeft(&numerator, static_cast<uint32_t>(shift));
  else
    ShiftLeft(&denominator, static_cast<uint32_t>(-shift));
  ShiftLeft(&denominator, 57);
  uint64_t quotient = 0;
  for (int bit = 57; bit >= 0; --bit) {
    if (Compare(numerator, denominator) >= 0) {
      Subtract(&numerator, denominator);
      quotient |= uint64_t{1} << bit;
    }
    ShiftRightOne(&denominator);
  }
  uint64_t magnitude;
  if (!RoundToDouble(quotient, numerator.size != 0, exponent - shift, &magnitude)) return false;
  *bits = sign | magnitude;
  return true;
}

}  // namespace rt
