// Comparing strings.  Equality pads the shorter string with blanks; ordering
// compares the characters as unsigned bytes and puts a proper prefix first.
#pragma once

#include <cstdint>

namespace rt {

// True when the first min(La, Lb) characters agree and every further
// character of the longer string is a blank.
bool EqualStrings(const void* a, uint32_t lengthA, const void* b, uint32_t lengthB);

// EqualStrings of the two top temporaries; both stay on the stack.
bool EqualTemps();

// The ordering of the lower of the two top temporaries against the top one:
// negative when the lower one orders first, 0 when they are equal, positive
// when it orders last.  Both stay on the stack.
int32_t CompareTemps();

}  // namespace rt
