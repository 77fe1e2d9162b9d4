#include "strings/string_compare.h"

#include "strings/string_layouts.h"
#include "strings/temp_stack.h"

namespace rt {

namespace {

struct TempView {
  const uint8_t* characters;
  uint32_t length;
};

// The top temporary and the one below it.
void TopTwoTemps(TempView* top, TempView* below) {
  const uint8_t* at = tempStack.top;
  uint32_t descriptor = LoadDescriptor(at);
  *top = {at + 4, DescriptorCount(descriptor)};
  const uint8_t* next = at + 4 + DescriptorArea(descriptor);
  *below = {next + 4, DescriptorCount(LoadDescriptor(next))};
}

}  // namespace

bool EqualStrings(const void* a, uint32_t lengthA, const void* b, uint32_t lengthB) {
  auto* x = static_cast<const uint8_t*>(a);
  auto* y = static_cast<const uint8_t*>(b);
  uint32_t common = lengthA < lengthB ? lengthA : lengthB;
  if (common > 0 && __builtin_memcmp(x, y, common) != 0) return false;
  const uint8_t* rest = lengthA > lengthB ? x : y;
  uint32_t longer = lengthA > lengthB ? lengthA : lengthB;
  for (uint32_t k = common; k < longer; ++k)
    if (rest[k] != kBlank) return false;
  return true;
}

bool EqualTemps() {
  TempView top, below;
  TopTwoTemps(&top, &below);
  return EqualStrings(below.characters, below.length, top.characters, top.length);
}

int32_t CompareTemps() {
  TempView top, below;
  TopTwoTemps(&top, &below);
  uint32_t common = below.length < top.length ? below.length : top.length;
  for (uint32_t k = 0; k < common; ++k)
    if (below.characters[k] != top.characters[k]) return below.characters[k] < top.characters[k] ? -1 : 1;
  if (below.length == top.length) return 0;
  return below.length < top.length ? -1 : 1;
}

}  // namespace rt
