// The string layouts that compiled code and the runtime share, byte for
// byte.  Positions are 1-based in the language and 0-based here; characters
// are bytes.
//
// BoundedString (capacity K): K places, then a 16-bit free count F; the
//   length is K - F.  Every store writes the characters, a NUL after them
//   (on the free count when the length is K) and then F.
// StringDescriptor: one 32-bit word, the count n (length of a StringTemp,
//   capacity of a HeapString) in bits 0-15, the area size A = (n + 5)
//   rounded down to a multiple of 4 in bits 16-31.
// StringTemp: a descriptor, then the n characters and zero bytes (at least
//   two) up to the end of the area.
// HeapString: a descriptor (K, A), then a BoundedString of capacity K and
//   padding; a reference designates the first character (heap_string.h).
// ShortString: a length byte (0 to 255), then the characters.
// CharArray (N): exactly N characters, shorter values padded with blanks.
#pragma once

#include <cstdint>

namespace rt {

inline constexpr uint8_t kBlank = 0x20;

// ---- StringDescriptor

inline constexpr uint32_t StringAreaSize(uint32_t count) { return (count + 5) & ~3u; }
inline constexpr uint32_t MakeStringDescriptor(uint32_t count) { return count | StringAreaSize(count) << 16; }
inline constexpr uint32_t DescriptorCount(uint32_t descriptor) { return descriptor & 0xFFFF; }
inline constexpr uint32_t DescriptorArea(uint32_t descriptor) { return descriptor >> 16; }

// The largest count whose area still fits the 16-bit area field.
inline constexpr uint32_t kMaxDescriptorCount = 65530;
static_assert(StringAreaSize(kMaxDescriptorCount) == 65532);
static_assert(StringAreaSize(kMaxDescriptorCount + 1) > 0xFFFF);

[[gnu::always_inline]] inline uint32_t LoadDescriptor(const uint8_t* at) {
  uint32_t descriptor;
  __builtin_memcpy(&descriptor, at, sizeof descriptor);
  return descriptor;
}
[[gnu::always_inline]] inline void StoreDescriptor(uint8_t* at, uint32_t descriptor) {
  __builtin_memcpy(at, &descriptor, sizeof descriptor);
}

// ---- BoundedString, on its bytes

inline constexpr uint32_t kMaxBoundedCapacity = 0xFFFF;

[[gnu::always_inline]] inline uint16_t BoundedFreeCount(const uint8_t* places, uint32_t capacity) {
  uint16_t freeCount;
  __builtin_memcpy(&freeCount, places + capacity, sizeof freeCount);
  return freeCount;
}

// K - F; a free count above the capacity (storage never assigned) reads as
// the empty string.
[[gnu::always_inline]] inline uint32_t BoundedStringLength(const uint8_t* places, uint32_t capacity) {
  uint32_t freeCount = BoundedFreeCount(places, capacity);
  return freeCount > capacity ? 0 : capacity - freeCount;
}

// Ends the value after `length` (at most `capacity`) characters: the NUL,
// then the free count.
[[gnu::always_inline]] inline void SetBoundedStringLength(uint8_t* places, uint32_t capacity,
                                                          uint32_t length) {
  places[length] = 0;
  auto freeCount = static_cast<uint16_t>(capacity - length);
  __builtin_memcpy(places + capacity, &freeCount, sizeof freeCount);
}

// Stores `length` characters (cut to the capacity).
[[gnu::always_inline]] inline void StoreBoundedString(uint8_t* places, uint32_t capacity,
                                                      const void* characters, uint32_t length) {
  if (length > capacity) length = capacity;
  __builtin_memmove(places, characters, length);
  SetBoundedStringLength(places, capacity, length);
}

// The block of a BoundedString of capacity K as NewString creates it: K
// places, the free count and room for the NUL rule, never below the heap's
// smallest block.
inline constexpr uint32_t BoundedStringBlockSize(uint32_t capacity) {
  return StringAreaSize(capacity) < 8 ? 8 : StringAreaSize(capacity);
}

// ---- Typed forms for code whose capacities are fixed

template <uint32_t K>
struct BoundedString {
  static_assert(K >= 1 && K <= kMaxBoundedCapacity);
  static constexpr uint32_t kCapacity = K;

  uint8_t places[K];
  uint8_t freeCount[2];

  uint32_t Length() const { return BoundedStringLength(places, K); }
  uint16_t FreeCount() const { return BoundedFreeCount(places, K); }
  void SetLength(uint32_t length) { SetBoundedStringLength(places, K, length > K ? K : length); }
  void Store(const void* characters, uint32_t length) { StoreBoundedString(places, K, characters, length); }
};

template <uint32_t N>
struct ShortString {
  static_assert(N <= 255);
  uint8_t length;
  uint8_t characters[N];
};

template <uint32_t N>
struct CharArray {
  static_assert(N >= 1);
  uint8_t characters[N];
};

static_assert(sizeof(BoundedString<1>) == 3 && alignof(BoundedString<13>) == 1);
static_assert(sizeof(BoundedString<20>) == 22);
static_assert(sizeof(ShortString<7>) == 8 && sizeof(CharArray<9>) == 9);

// Stores `length` characters (cut to N) into a CharArray of N places and
// pads the rest with blanks.
[[gnu::always_inline]] inline void StoreCharArray(uint8_t* places, uint32_t n, const void* characters,
                                                  uint32_t length) {
  if (length > n) length = n;
  __builtin_memmove(places, characters, length);
  __builtin_memset(places + length, kBlank, n - length);
}

}  // namespace rt
