// Searching strings.  Positions are 1-based; 0 means not found.
#pragma once

#include <cstdint>

namespace rt {

// The position of the first occurrence of the top temporary (the pattern) in
// the one below it (the subject): 1 for an empty pattern, 0 when there is
// none.  Both stay on the stack.
uint32_t IndexOf();

// The position of the first occurrence of `character` among the `length`
// characters, 0 when there is none.
uint32_t IndexOfChar(const void* characters, uint32_t length, uint8_t character);

}  // namespace rt
