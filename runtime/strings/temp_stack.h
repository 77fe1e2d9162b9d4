// Reserving room on the temporary stack (lifecycle/temp_position.h): the
// region is allocated on first use, and a reservation that does not fit
// raises.
#pragma once

#include <cstdint>

#include "lifecycle/frames.h"
#include "lifecycle/temp_position.h"

namespace rt {

// Makes room for `bytes` more bytes on top and returns the new top.  When
// the region cannot be had (ExcepAllocationFailure) or is exhausted
// (ExcepStackOverflow), raises at `where` with severity 1 and does not
// return: a handler takes the exception, or the program ends.
uint8_t* ReserveTempBytes(uint32_t bytes, CodeAddress where);

// The same for a runtime routine that reserves on behalf of compiled code:
// the exception position is found from the entry's machine frame, and only
// when the reservation fails.
uint8_t* ReserveTempBytesFor(uint32_t bytes, void* entryFrame);

}  // namespace rt
