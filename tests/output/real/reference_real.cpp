/*
 * Computes the text expected from the two real writers as a chain of separately rounded steps. The
 * floating form divides the value by a power of ten and then adds its rounding term; the fixed
 * form adds the term first and then scales. Both bring a nonzero value to a double in [1, 10),
 * which ReferenceDigits turns into 18 digits. Those digits are cut, not rounded, because half a
 * unit of the last requested place is already in them.
 */
#include "reference_real.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>

#include "exact_decimal.h"

namespace realtest {

namespace {

bool NotFinite(double v) { return !std::isfinite(v); }

Extended X(double v) { return ExactExtended(v); }

// Digit number `position` (1-based) of the 18 converted digits, zeros on
// either side of them.
char DigitAt(const std::string& digits, long long position) {
  return position >= 1 && position <= 18 ? digits[static_cast<size_t>(position - 1)] : '0';
}

std::string ThreeDigitExponent(int e) {
  char text[16];
  std::snprintf(text, sizeof text, "E%c%03d", e < 0 ? '-' : '+', e < 0 ? -e : e);
  return text;
}

}  // namespace

double TableEntry(bool negative, int i) {
  static const std::array<std::array<double, 9>, 2> entries = [] {
    std::array<std::array<double, 9>, 2> t{};
    for (int k = 0; k < 9; ++k) {
      t[0][k] = NearestDouble(1 << k);
      t[1][k] = NearestDouble(-(1 << k));
    }
    return t;
  }();
  return entries[negative ? 1 : 0][i];
}

Extended ReferencePowerOfTen(int n) {
  Extended p = X(1.0);
  int m = std::abs(n);
  // Multiplies the entries for the set bits of |n|, lowest first: 13 is 10^1 * 10^4 * 10^8. Each
  // product is rounded, so another order could change the last bit. Nine entries reach 511.
  for (int i = 0; i < 9; ++i)
    if (m >> i & 1) p = Multiply(p, X(TableEntry(n < 0, i)));
  return p;
}

std::string ReferenceDigits(double x) {
  uint64_t n = RoundToInteger(Multiply(X(x), ReferencePowerOfTen(17)));
  char text[24];
  std::snprintf(text, sizeof text, "%018llu", static_cast<unsigned long long>(n));
  return text;
}

std::string ReferenceFloat(int width, double value) {
  // Nine characters are the least: sign, digit, point, one fraction digit and five for the
  // exponent. That leaves width - 8 fraction digits.
  width = std::max(width, 9);
  if (NotFinite(value)) return std::string(static_cast<size_t>(width), '?');
  int f = width - 8;
  std::string out(1, std::signbit(value) && value != 0 ? '-' : ' ');
  double v = std::fabs(value);
  if (v == 0) {
    int shown = std::min(f, 49);
    return out + "0." + std::string(static_cast<size_t>(shown), '0') + "E+000";
  }
  int e = ExactDecimalExponent(v) - 1;
  double d;
  // Below the bound the value and its divisor are both scaled by 100, and e stays as it is. For
  // the smallest double, 10^-324 would round to a divisor of 0; scaled, 100 units of 2^-1074 are
  // divided by 20, which gives 5.
  if (v < std::bit_cast<double>(uint64_t{0x0069000000000002})) {
    v = RoundToDouble(Multiply(X(v), X(100.0)));
    d = RoundToDouble(ReferencePowerOfTen(e + 2));
  } else {
    d = RoundToDouble(ReferencePowerOfTen(e));
  }
  double r = f > 511 ? 0.0 : RoundToDouble(Halve(ReferencePowerOfTen(-f)));
  v = RoundToDouble(Add(Divide(X(v), X(d)), X(r)));
  if (v >= 10.0) {
    v = RoundToDouble(Divide(X(v), X(10.0)));
    ++e;
  } else if (v < 1.0) {
    // A rounded divisor can exceed the value slightly; ReferenceDigits needs at least 1 to yield a
    // nonzero first digit.
    v = 1.0;
  }
  std::string digits = ReferenceDigits(v);
  out += digits[0];
  out += '.';
  out += digits.substr(1, static_cast<size_t>(std::min(17, f)));
  return out + ThreeDigitExponent(e);
}

std::string ReferenceFixed(int fractionDigits, int width, double value) {
  if (NotFinite(value)) return std::string(static_cast<size_t>(std::max(width, 1)), '?');
  bool negative = std::signbit(value) && value != 0;
  double v = std::fabs(value);
  std::string digits(18, '0');
  int k = 0;
  if (v != 0) {
    Extended term = fractionDigits > 511 ? Extended{} : Halve(ReferencePowerOfTen(-fractionDigits));
    // The term goes in before the exponent is taken, so a carry adds a digit: 99.5 without
    // fraction digits becomes 100 and k is 3.
    v = RoundToDouble(Add(X(v), term));
    k = ExactDecimalExponent(v);
    if (k != 1) v = RoundToDouble(Multiply(X(v), ReferencePowerOfTen(1 - k)));
    if (v >= 10.0) {
      v = RoundToDouble(Divide(X(v), X(10.0)));
      ++k;
    }
    digits = ReferenceDigits(v);
  }
  // Digit position p has the weight 10^(k - p).
  std::string number = negative ? "-" : "";
  if (k <= 0) {
    number += '0';
  } else {
    for (long long p = 1; p <= k; ++p) number += DigitAt(digits, p);
  }
  number += '.';
  // For 0.05 with three digits the sum is 0.0505 and k is -1; positions 0 to 2 give 0, 5, 0, hence
  // 0.050.
  for (long long p = k + 1; p <= static_cast<long long>(k) + fractionDigits; ++p) number += DigitAt(digits, p);
  if (static_cast<long long>(number.size()) < width) number.insert(0, static_cast<size_t>(width) - number.size(), ' ');
  return number;
}

}  // namespace realtest
