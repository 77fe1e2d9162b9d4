// Strings on the heap: NewString for a BoundedString (or ShortString) whose
// capacity is fixed by its type, NewHeapString for a HeapString whose
// capacity is chosen at run time, and their release.
#pragma once

#include <cstdint>

namespace rt {

// Preset flags of NewString and NewHeapString.
inline constexpr uint8_t kPresetFF = 1u << 0;         // the one-character string 0xFF instead of ""
inline constexpr uint8_t kPresetShortForm = 1u << 1;  // the ShortString form

// The largest capacity of a HeapString, and the capacity that replaces one
// out of range when the program continues after the report.
inline constexpr int32_t kMaxHeapStringCapacity = 32760;
inline constexpr int32_t kRepairedHeapStringCapacity = 100;

// *variable designates a new block holding an empty string of capacity K
// (or the preset), or is null when the heap yields no block.
[[gnu::noinline]] void NewString(void** variable, uint16_t capacity, uint8_t flags);

// *variable designates the first character of a new HeapString of capacity
// K, or is null.  K <= 0 raises ExcepActualDiscriminant, K above 32760
// ExcepLocalLimit, both with qualifier ExcepStringSizeError and K as
// information; when the program continues, K is 100.
[[gnu::noinline]] void NewHeapString(uint8_t** variable, int32_t capacity, uint8_t flags);

// Returns the block of NewString (capacity K) at `reference` to the heap.
[[gnu::noinline]] void DisposeString(void* reference, uint16_t capacity);

// Returns the block of NewHeapString whose first character is `first`; a
// reference outside the heap's used part raises ExcepPointer and changes
// nothing.
[[gnu::noinline]] void DisposeHeapString(uint8_t* first);

}  // namespace rt
