#include "strings/string_temps.h"

#include "exceptions/raise.h"
#include "strings/short_moves.h"
#include "strings/string_layouts.h"
#include "strings/temp_view.h"

namespace rt {

namespace {

constexpr uint32_t kZeroGroup = 4;

// A temporary of `length` characters at `at`, whose area is (L + 1)
// rounded down to a multiple of 4 (`rest`) and one group of zero bytes,
// which holds the two bytes after the characters.  The characters last, so
// that a long move ends the routine.
[[gnu::always_inline]] inline void FillTemp(uint8_t* at, const void* characters, uint32_t length, uint32_t rest) {
  uint8_t* area = at + 4;
  __builtin_memset(area + rest, 0, kZeroGroup);
  StoreDescriptor(at, length | (rest + kZeroGroup) << 16);
  area[length] = 0;  // the zero group's first byte when there are no characters
  MoveBytes(area, characters, length);
}

// The push with its errors: a length above the limit, a reservation that
// fails.  `entryFrame` is the machine frame of the entry that compiled code
// called: the exception position is found from it when needed.
[[gnu::noinline]] void PushCharsSlowly(const void* characters, uint32_t length, void* entryFrame) {
  if (length > kMaxDescriptorCount) {
    RaiseAtCaller(ExcepLocalLimit, QualifierWord(ExcepStringSizeError, 0), static_cast<int32_t>(length),
                  entryFrame);
    length = kMaxDescriptorCount;
  }
  uint32_t rest = (length + 1) & ~3u;
  FillTemp(ReserveTempBytesFor(4 + rest + kZeroGroup, entryFrame), characters, length, rest);
}

[[gnu::always_inline]] inline void PushCharsAt(const void* characters, uint32_t length, void* entryFrame) {
  uint32_t rest = (length + 1) & ~3u;
  uint8_t* at;
  if (length > kMaxDescriptorCount || (at = TryReserveTempBytes(4 + rest + kZeroGroup)) == nullptr) [[unlikely]]
    return PushCharsSlowly(characters, length, entryFrame);
  FillTemp(at, characters, length, rest);
}

}  // namespace

void PushChars(const void* characters, uint32_t length) {
  PushCharsAt(characters, length, __builtin_frame_address(0));
}

void PushShortString(const uint8_t* shortString) {
  PushCharsAt(shortString + 1, shortString[0], __builtin_frame_address(0));
}

uint32_t DropTemp() { return ReleaseTopTemp(); }

uint8_t PopToChar() {
  uint8_t first = TopTemp().Characters()[0];
  return ReleaseTopTemp() == 0 ? kBlank : first;
}

}  // namespace rt
