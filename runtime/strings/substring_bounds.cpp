/*
 * Turns 1-based inclusive bounds into a pointer and a count within the string, copying nothing.
 */
#include "strings/substring_bounds.h"

#include "exceptions/exception_codes.h"
#include "exceptions/raise.h"
#include "frames/frames.h"

namespace rt {

Substring SubstringBounds(const void* characters, uint32_t length, int32_t first, int32_t last) {
  bool clamped = false;
  // In 64 bits, the lowest int32_t minus 1 cannot overflow.
  int64_t start = int64_t{first} - 1;
  if (start < 0) {
    clamped = true;  // below
    start = 0;
  }
  int64_t end = last;
  if (end > length) {
    clamped = true;  // beyond
    end = length;
  }
  // Bounds 4 and 2 of 5 characters give 2 - 3 = -1, so the result is empty.
  int64_t count = end - start;
  if (count <= 0) {
    clamped = true;  // empty
    count = 0;
    start = 0;
  }
  if (clamped && (StringCheckFlags() & kMarkerSubstringCheck))
    RaiseAtCaller(ExcepSubstring, QualifierWord(ExcepNoQualifier, 0), 0, __builtin_frame_address(0));
  return {static_cast<const uint8_t*>(characters) + start, static_cast<uint32_t>(count)};
}

}  // namespace rt
