// The keyboard calls and the yes/no question of the exception report.
#pragma once

#include <cstdint>

#include "platform/keyboard_services.h"

namespace rt {

// The keyboard services, called directly: there is no 16-bit switching here.
uint16_t CallKbdCharIn(KeyInfo* key, uint16_t wait, uint16_t handle);
uint16_t CallKbdGetStatus(KeyboardStatus* status, uint16_t handle);
uint16_t CallKbdPeek(KeyInfo* key, uint16_t handle);

// Writes the prompt (a HeapString or StringTemp reference) on standard error
// and reads keys until Y/y (true), N/n (false) or Ctrl-C (the program ends
// with exit code 0); echoes the deciding key and a line end.  Without a
// console on standard error, or when standard error is the null device, the
// answer is no at once; when no key can be read, the answer is no.
[[gnu::noinline]] bool AskToContinue(const uint8_t* prompt);

}  // namespace rt
