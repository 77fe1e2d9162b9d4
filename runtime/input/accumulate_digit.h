// One decimal digit onto a number being read.
#pragma once

#include <cstdint>

namespace rt {

// value := value * 10 + (digit - '0').  True, with the value unchanged, when
// the result does not fit in 32 signed bits.
bool AccumulateDigit(uint8_t digit, int32_t* value);

}  // namespace rt
