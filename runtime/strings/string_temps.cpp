#include "strings/string_temps.h"

#include "exceptions/raise.h"
#include "strings/string_layouts.h"
#include "strings/temp_view.h"

namespace rt {

namespace {

constexpr uint32_t kZeroGroup = 4;

// `entryFrame` is the machine frame of the entry that compiled code called:
// the exception position is found from it when needed.
void PushCharsAt(const void* characters, uint32_t length, void* entryFrame) {
  if (length > kMaxDescriptorCount) {
    RaiseAtCaller(ExcepLocalLimit, QualifierWord(ExcepStringSizeError, 0), static_cast<int32_t>(length),
                  entryFrame);
    length = kMaxDescriptorCount;
  }
  // The area: (L + 1) rounded down to a multiple of 4, then one group of
  // zero bytes, which holds the two bytes after the characters.
  uint32_t rest = (length + 1) & ~3u;
  uint8_t* at = ReserveTempBytesFor(4 + rest + kZeroGroup, entryFrame);
  uint8_t* area = at + 4;
  __builtin_memset(area + rest, 0, kZeroGroup);
  StoreDescriptor(at, length | (rest + kZeroGroup) << 16);
  __builtin_memmove(area, characters, length);
  if (length > 0) area[length] = 0;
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
