// The reference of real output: the same steps as the runtime's writers,
// computed independently in exact integer arithmetic.  Every extended
// product, quotient and sum is rounded to a 64-bit significand (nearest,
// ties to even); the values that the writers keep as doubles are rounded to
// doubles; the packed-decimal store rounds to an integer.  Widths and
// fraction digits must be valid (no error paths here).
#pragma once

#include <cstdint>
#include <string>

#include "exact_binary.h"

namespace realtest {

// The tables: the doubles nearest to 10^(2^i) and 10^(-2^i).
double TableEntry(bool negative, int i);

// 10^n as the kit forms it from the tables, for |n| <= 511.
Extended ReferencePowerOfTen(int n);

// The 18 digits of x in [1, 10).
std::string ReferenceDigits(double x);

std::string ReferenceFloat(int width, double value);
std::string ReferenceFixed(int fractionDigits, int width, double value);

}  // namespace realtest
