// The machine's extended type, Extended, for the computations of real
// output: an 80-bit value with a 64-bit significand, rounded to nearest
// with ties to even, and its operations (loads of doubles and integers,
// * / + -, comparisons, static_cast<double>, ExtendedOf, RoundToInt32,
// RoundToInt64, StorePackedDecimal).  On x86 it is the x87's own type; elsewhere, or with
// KZRT_SOFT_EXTENDED set, the same format computed in integers, which gives
// every result bit for bit as the x87 does.
//
// KZRT_EXTENDED_FORM names an inline namespace for the code that computes
// with the type, so that both forms can be linked into one program (the
// tests compare them).
#pragma once

#if KZRT_SOFT_EXTENDED || !(defined(__x86_64__) || defined(__i386__))

#include "platform/soft_extended.h"

namespace rt {

using Extended = SoftExtended;

constexpr Extended ExtendedOf(uint64_t significand, int32_t exponent) {
  return SoftExtended::Of(significand, exponent);
}

}  // namespace rt

#define KZRT_EXTENDED_FORM soft_extended
#define KZRT_EXTENDED_IN_INTEGERS 1

#else

#include "platform/x86/x87_extended.h"

#define KZRT_EXTENDED_FORM unit_extended

#endif
