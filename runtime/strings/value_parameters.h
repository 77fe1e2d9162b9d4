// Converting the top temporary into the form in which a string value is
// passed to a value parameter.  Each conversion consumes the temporary and
// leaves the value without a descriptor on top of the temporary stack, ending
// where the temporary's area ended; it returns the value's first byte (the
// new top).  A temporary longer than the value can hold calls
// RaiseStringOverflow (ExcepValueParameter) first; the value then holds the
// first N characters.
#pragma once

#include <cstdint>

namespace rt {

// N characters padded with blanks, in N rounded up to a multiple of 4 bytes
// (the padding to that size is blanks too).
[[gnu::noinline]] uint8_t* TempToCharArray(uint32_t length);

// A BoundedString of capacity N in (N + 5) rounded down to a multiple of 4
// bytes: the characters, zero bytes after them, the free count N - L (0 when
// the temporary was cut).
[[gnu::noinline]] uint8_t* TempToBoundedValue(uint32_t capacity);

// A ShortString of at most N characters in N + 1 rounded up to a multiple of
// 4 bytes: the length byte, the characters, zero bytes after them.
[[gnu::noinline]] uint8_t* TempToShortValue(uint8_t maxLength);

// The temporary keeps its descriptor (compiled code releases it as usual);
// its area becomes a ShortString: the length byte min(L, 255), then the
// characters.  L > 255 calls RaiseStringOverflow (ExcepNoQualifier).
// Returns the ShortString, at the start of the area.
[[gnu::noinline]] uint8_t* TempToShortInPlace();

}  // namespace rt
