/*
 * Appends a decimal digit in overflow-checked steps, storing the result only after both have
 * succeeded.
 */
#include "input/accumulate_digit.h"

namespace rt {

bool AccumulateDigit(uint8_t digit, int32_t* value) {
  int32_t tens, result;
  if (__builtin_mul_overflow(*value, 10, &tens)) return true;
  if (__builtin_add_overflow(tens, static_cast<int32_t>(digit) - '0', &result)) return true;
  *value = result;
  return false;
}

}  // namespace rt
