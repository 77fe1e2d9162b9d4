/*
 * Resets the x87 unit and keeps its masked control word in savedControlWord, whose nonzero low
 * byte makes later calls return early.
 */
#include "lifecycle/floating_point.h"

namespace rt {

uint16_t savedControlWord;

void InitFloatingPoint() {
  if ((savedControlWord & 0xFF) != 0) return;
  uint16_t word;
  asm volatile("fninit\n\tfnstcw %0" : "=m"(word));
  word &= kControlWordMask;
  savedControlWord = word;
  asm volatile("fldcw %0" : : "m"(word));
}

}  // namespace rt
