// What compiled code does on the temporary stack without a runtime
// operation: building the temporary of a literal word by word (the groups of
// its area, last first and zero-padded, then its descriptor); it reads the
// temporary on top through TopTemp (temp_view.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "strings/string_layouts.h"
#include "strings/temp_view.h"

namespace rt {

// Pushes one 4-byte word.  An exhausted temporary stack raises
// ExcepStackOverflow at the compiled caller, as every push does.
[[gnu::noinline]] void PushTempWord(uint32_t word);

// A group of up to four characters as the word that holds them in memory
// order, zero-padded: TempGroup("k") is 'k' followed by three zero bytes.
template <size_t N>
constexpr uint32_t TempGroup(const char (&text)[N]) {
  static_assert(N >= 1 && N <= 5, "a group holds at most four characters");
  uint32_t word = 0;
  for (size_t k = 0; k + 1 < N; ++k) word |= uint32_t{static_cast<uint8_t>(text[k])} << (8 * k);
  return word;
}

}  // namespace rt
