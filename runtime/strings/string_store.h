// Storing a temporary into a variable and building a string in place.  A
// destination is the place of the next character and the number of places
// still free there.  Compiled code completes each store itself: a
// BoundedString gets its NUL and free count (EndBoundedStore), a slice or a
// CharArray gets its free places filled with blanks (PadWithBlanks).
#pragma once

#include <cstdint>

#include "strings/string_layouts.h"

namespace rt {

struct StringDestination {
  uint8_t* next;  // where the next character goes
  uint32_t free;  // places still free
};

// Copies min(L, N) characters of the top temporary to `destination` (N
// places), releases the temporary and returns the position after the last
// copied character with the N - min(L, N) places left.  L > N calls
// RaiseStringOverflow (ExcepNoQualifier) before copying.
[[gnu::noinline]] StringDestination PopToString(uint8_t* destination, uint32_t width);

// Writes min(L, N) as the length byte of the ShortString and that many
// characters of the top temporary after it; releases the temporary.  L > N
// calls RaiseStringOverflow (ExcepNoQualifier).
[[gnu::noinline]] void PopToShortString(uint8_t* shortString, uint8_t maxLength);

// Copies min(n, R) characters to the destination and advances it.  n > R
// calls RaiseStringOverflow (ExcepNoQualifier) before copying.
[[gnu::noinline]] void CopyChars(const void* source, uint32_t count, StringDestination* destination);

// Stores the character when a place is free; otherwise calls
// RaiseStringOverflow (ExcepNoQualifier) and drops it.
[[gnu::noinline]] void AppendChar(uint8_t character, StringDestination* destination);

// The end of a store into a BoundedString of capacity K: a NUL at the next
// position (on the free count when the string is full), then the free count.
[[gnu::always_inline]] inline void EndBoundedStore(uint8_t* places, uint32_t capacity,
                                                   StringDestination end) {
  *end.next = 0;
  auto freeCount = static_cast<uint16_t>(end.free);
  __builtin_memcpy(places + capacity, &freeCount, sizeof freeCount);
}

// The end of a store into a slice or a CharArray: the free places become
// blanks.
[[gnu::always_inline]] inline void PadWithBlanks(StringDestination end) {
  __builtin_memset(end.next, kBlank, end.free);
}

}  // namespace rt
