/*
 * Sets up the floating-point unit once, using a nonzero low byte of savedControlWord as the done
 * mark.
 */
#include "frames/floating_point.h"

#include "platform/machine.h"

namespace rt {

uint16_t savedControlWord;

void InitFloatingPoint() {
  if ((savedControlWord & 0xFF) != 0) return;
  uint16_t word = ResetFloatingPointUnit() & kControlWordMask;
  savedControlWord = word;
  LoadFloatingPointControl(word);
}

}  // namespace rt
