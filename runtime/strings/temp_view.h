// The temporaries on the temporary stack as every string operation reads
// them.  A temporary is a StringDescriptor (count L, area A) followed by its
// area: the L characters, then zero bytes to the end of the area.  It takes
// 4 + A bytes; the next older temporary starts right after them.
#pragma once

#include <cstdint>

#include "strings/string_layouts.h"
#include "strings/temp_stack.h"

namespace rt {

struct TempView {
  uint8_t* at;       // the descriptor
  uint32_t length;   // L
  uint32_t storage;  // 4 + A: the descriptor and the area

  uint8_t* Characters() const { return at + 4; }
  uint8_t* End() const { return at + storage; }  // the next older temporary
};

[[gnu::always_inline]] inline TempView ViewTemp(uint8_t* at) {
  uint32_t descriptor = LoadDescriptor(at);
  return {at, DescriptorCount(descriptor), 4 + DescriptorArea(descriptor)};
}

// The newest temporary, and the one just older than `temp`.
[[gnu::always_inline]] inline TempView TopTemp() { return ViewTemp(tempStack.top); }
[[gnu::always_inline]] inline TempView TempBelow(const TempView& temp) { return ViewTemp(temp.End()); }

// Releases the newest temporary; returns its length.
[[gnu::always_inline]] inline uint32_t ReleaseTopTemp() {
  TempView top = TopTemp();
  ReleaseTempBytes(top.storage);
  return top.length;
}

}  // namespace rt
