// Reserving room on the temporary stack (frames/temp_position.h): the
// region is allocated on first use, and a reservation that does not fit
// raises.
#pragma once

#include <cstdint>

#include "frames/frames.h"
#include "frames/temp_position.h"
#include "platform/sanitizer_hooks.h"

namespace rt {

// Makes room for `bytes` more bytes on top and returns the new top.  When
// the region cannot be had (ExcepAllocationFailure) or is exhausted
// (ExcepStackOverflow), raises at `where` with severity 1 and does not
// return: a handler takes the exception, or the program ends.
uint8_t* ReserveTempBytes(uint32_t bytes, CodeAddress where);

// Reserves `bytes` (1 or more) when the region exists and they fit, and
// returns the new top; otherwise reserves nothing and returns null.  Its
// callers' common case: a comparison and a subtraction, no call.
[[gnu::always_inline]] inline uint8_t* TryReserveTempBytes(uint32_t bytes) {
  uint8_t* top = tempStack.top;
  // As integers: a null top (the empty stack before the region was made)
  // leaves no room whether or not the region exists now, at any address the
  // region has (with 32-bit pointers its lower end may lie above 2 GB).
  auto at = reinterpret_cast<uintptr_t>(top), lower = reinterpret_cast<uintptr_t>(tempStack.lower);
  if (at < lower || at - lower < bytes) [[unlikely]]
    return nullptr;
  top -= bytes;
  tempStack.top = top;
  SanitizerUnpoison(top, bytes);
  return top;
}

// ReserveTempBytes for a runtime routine that reserves on behalf of
// compiled code: the exception position is found from the entry's machine
// frame, and only when the reservation fails.
[[gnu::noinline]] uint8_t* ReserveTempBytesFor(uint32_t bytes, void* entryFrame);

}  // namespace rt
