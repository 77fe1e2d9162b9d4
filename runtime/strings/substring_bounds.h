// The bounds of a substring s[i..j] of a string given by its characters and
// length, clamped to the string.
#pragma once

#include <cstdint>

namespace rt {

struct Substring {
  const uint8_t* first;  // the first character of the substring
  uint32_t count;
};

// Clamps [i, j] to the `length` characters: a first position below 1
// becomes 1, a last position beyond the length becomes the length, and a
// range that is then empty (i = j + 1 included) yields count 0 at the first
// character.  When any bound was clamped and the calling procedure's
// substring check is on, raises ExcepSubstring (ExcepNoQualifier) first.
// Compiled code then pushes the substring with PushChars.
[[gnu::noinline]] Substring SubstringBounds(const void* characters, uint32_t length, int32_t first,
                                            int32_t last);

}  // namespace rt
