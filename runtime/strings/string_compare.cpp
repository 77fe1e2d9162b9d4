/*
 * Compares strings byte by byte, given either as pointers and lengths or as the two top
 * temporaries, which are viewed and not popped.
 */
#include "strings/string_compare.h"

#include "strings/temp_view.h"

namespace rt {

bool EqualStrings(const void* a, uint32_t lengthA, const void* b, uint32_t lengthB) {
  auto* x = static_cast<const uint8_t*>(a);
  auto* y = static_cast<const uint8_t*>(b);
  uint32_t common = lengthA < lengthB ? lengthA : lengthB;
  if (common > 0 && __builtin_memcmp(x, y, common) != 0) return false;
  const uint8_t* rest = lengthA > lengthB ? x : y;
  uint32_t longer = lengthA > lengthB ? lengthA : lengthB;
  // Just the longer string has characters left here: "ab" equals "ab  " but not "abc".
  for (uint32_t k = common; k < longer; ++k)
    if (rest[k] != kBlank) return false;
  return true;
}

bool EqualTemps() {
  TempView top = TopTemp();
  TempView below = TempBelow(top);
  return EqualStrings(below.Characters(), below.length, top.Characters(), top.length);
}

int32_t CompareTemps() {
  TempView top = TopTemp();
  TempView below = TempBelow(top);
  const uint8_t* x = below.Characters();
  const uint8_t* y = top.Characters();
  uint32_t common = below.length < top.length ? below.length : top.length;
  for (uint32_t k = 0; k < common; ++k)
    if (x[k] != y[k]) return x[k] < y[k] ? -1 : 1;
  // The common part agrees, so length decides and blanks count: "ab" orders before "ab ".
  if (below.length == top.length) return 0;
  return below.length < top.length ? -1 : 1;
}

}  // namespace rt
