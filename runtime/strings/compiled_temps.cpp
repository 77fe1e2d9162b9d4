/*
 * Pushes one word on the temporary stack, leaving the case of a failed quick reservation to a
 * separate function.
 */
#include "strings/compiled_temps.h"

namespace rt {

namespace {

[[gnu::noinline]] void PushTempWordSlowly(uint32_t word, void* entryFrame) {
  uint8_t* at = ReserveTempBytesFor(4, entryFrame);
  __builtin_memcpy(at, &word, sizeof word);
}

}  // namespace

void PushTempWord(uint32_t word) {
  uint8_t* at = TryReserveTempBytes(4);
  // The frame is taken here, since the slow path has a frame of its own.
  if (at == nullptr) [[unlikely]]
    return PushTempWordSlowly(word, __builtin_frame_address(0));
  __builtin_memcpy(at, &word, sizeof word);
}

}  // namespace rt
