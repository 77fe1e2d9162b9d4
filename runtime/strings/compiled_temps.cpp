#include "strings/compiled_temps.h"

namespace rt {

void PushTempWord(uint32_t word) {
  uint8_t* at = ReserveTempBytesFor(4, __builtin_frame_address(0));
  __builtin_memcpy(at, &word, sizeof word);
}

}  // namespace rt
