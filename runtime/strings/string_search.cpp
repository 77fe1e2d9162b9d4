/*
 * Finds a pattern by jumping from one occurrence of its first character to the next and comparing
 * the remaining characters at each.
 */
#include "strings/string_search.h"

#include "strings/temp_view.h"

namespace rt {

uint32_t IndexOfChar(const void* characters, uint32_t length, uint8_t character) {
  auto* s = static_cast<const uint8_t*>(characters);
  for (uint32_t k = 0; k < length; ++k)
    if (s[k] == character) return k + 1;
  return 0;
}

uint32_t IndexOf() {
  TempView top = TopTemp();
  TempView below = TempBelow(top);
  const uint8_t* pattern = top.Characters();
  uint32_t patternLength = top.length;
  const uint8_t* subject = below.Characters();
  uint32_t subjectLength = below.length;
  if (patternLength == 0) return 1;
  if (subjectLength < patternLength) return 0;
  if (patternLength == 1) return IndexOfChar(subject, subjectLength, pattern[0]);
  // Scan for the first character; after a mismatch resume one character
  // after the hit.
  uint32_t from = 0;
  for (;;) {
    uint32_t hit = IndexOfChar(subject + from, subjectLength - from, pattern[0]);
    if (hit == 0) return 0;
    // The hit is 1-based and relative to from: with from 2 and hit 3, first is index 4 and a match
    // there returns 5.
    uint32_t first = from + hit - 1;
    // Later hits lie further right, so once the rest of the pattern no longer fits, none can
    // match; this also keeps the comparison inside the subject.
    if (subjectLength - first - 1 < patternLength - 1) return 0;
    if (__builtin_memcmp(subject + first + 1, pattern + 1, patternLength - 1) == 0) return first + 1;
    from = first + 1;
  }
}

}  // namespace rt
