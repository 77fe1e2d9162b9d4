// Exact relations between doubles and powers of ten, by big-integer
// arithmetic: the reference's decimal exponent and table entries.
#pragma once

#include <cstdint>

namespace realtest {

// The sign of significand * 2^scale - 10^j.
int CompareWithPowerOfTen(uint64_t significand, int scale, int j);

// The sign of x - 10^j for a finite x > 0.
int CompareDoubleWithPowerOfTen(double x, int j);

// The smallest double >= 10^j, for -324 <= j <= 308.
double SmallestDoubleAtLeast(int j);

// The double nearest to 10^j, for -323 <= j <= 308.
double NearestDouble(int j);

// The k with 10^(k-1) <= x < 10^k, for a finite x > 0.
int ExactDecimalExponent(double x);

}  // namespace realtest
