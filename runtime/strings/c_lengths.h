// The lengths, counts and capacities that the C interface takes as
// uint32_t.  No string or character array of the runtime holds 2^31
// characters or more, so such a value is a negative number that C
// converted (-5 arrives as 4294967291): the entry refuses it before it
// reads or writes anything.
#pragma once

#include <cstdint>

namespace rt {

inline constexpr uint32_t kLongestCLength = 0x7FFFFFFF;

// ExcepActualDiscriminant (ExcepStringSizeError), as a heap string's
// capacity of 0 or less, with the value read as a signed 32-bit number as
// information; raised at the compiled caller of the entry whose machine
// frame is `entryFrame`.
[[gnu::cold, gnu::noinline]] void RaiseNegativeLength(uint32_t value, void* entryFrame);

// True, once the raise has returned, when `value` is such a length: the
// entry then completes with its repair.
[[gnu::always_inline]] inline bool RefusedLength(uint32_t value, void* entryFrame) {
  if (value <= kLongestCLength) [[likely]]
    return false;
  RaiseNegativeLength(value, entryFrame);
  return true;
}

// RefusedLength of two values of one entry, with one test while both are
// sound; the first that is refused is the one raised.
[[gnu::always_inline]] inline bool RefusedLengths(uint32_t first, uint32_t second, void* entryFrame) {
  if ((first | second) <= kLongestCLength) [[likely]]
    return false;
  return RefusedLength(first, entryFrame) || RefusedLength(second, entryFrame);
}

}  // namespace rt
