#include "strings/value_parameters.h"

#include "exceptions/exception_codes.h"
#include "exceptions/raise.h"
#include "strings/string_layouts.h"
#include "strings/temp_view.h"

namespace rt {

namespace {

constexpr uint32_t kMaxShortLength = 255;

constexpr uint32_t RoundUpTo4(uint32_t n) { return (n + 3) & ~3u; }

// Replaces the temporary by `size` bytes that end where its area ended, with
// its first `count` characters at `offset` in them; returns their first byte,
// the new top.  Growing takes the bytes from the temporary stack first.
uint8_t* PlaceValue(const TempView& temp, uint32_t size, uint32_t offset, uint32_t count, CodeAddress where) {
  uint8_t* end = temp.End();
  if (size > temp.storage) ReserveTempBytes(size - temp.storage, where);
  uint8_t* value = end - size;
  __builtin_memmove(value + offset, temp.Characters(), count);
  SetTempTop(value);
  return value;
}

}  // namespace

uint8_t* TempToCharArray(uint32_t length) {
  TempView temp = TopTemp();
  uint32_t count = CutToRoom(temp.length, length, ExcepValueParameter);
  uint32_t size = RoundUpTo4(length);
  uint8_t* value = PlaceValue(temp, size, 0, count, CompiledCallSite(__builtin_frame_address(0)));
  __builtin_memset(value + count, kBlank, size - count);
  return value;
}

uint8_t* TempToBoundedValue(uint32_t capacity) {
  TempView temp = TopTemp();
  uint32_t count = CutToRoom(temp.length, capacity, ExcepValueParameter);
  uint32_t size = StringAreaSize(capacity);
  uint8_t* value = PlaceValue(temp, size, 0, count, CompiledCallSite(__builtin_frame_address(0)));
  __builtin_memset(value + count, 0, size - count);
  auto freeCount = static_cast<uint16_t>(capacity - count);
  __builtin_memcpy(value + capacity, &freeCount, sizeof freeCount);
  return value;
}

uint8_t* TempToShortValue(uint8_t maxLength) {
  TempView temp = TopTemp();
  uint32_t count = CutToRoom(temp.length, maxLength, ExcepValueParameter);
  uint32_t size = RoundUpTo4(maxLength + 1u);
  uint8_t* value = PlaceValue(temp, size, 1, count, CompiledCallSite(__builtin_frame_address(0)));
  value[0] = static_cast<uint8_t>(count);
  __builtin_memset(value + 1 + count, 0, size - 1 - count);
  return value;
}

uint8_t* TempToShortInPlace() {
  TempView temp = TopTemp();
  uint32_t count = CutToRoom(temp.length, kMaxShortLength, ExcepNoQualifier);
  uint8_t* area = temp.Characters();
  // The area holds at least L + 2 bytes, so the characters fit one place up.
  __builtin_memmove(area + 1, area, count);
  area[0] = static_cast<uint8_t>(count);
  return area;
}

}  // namespace rt
