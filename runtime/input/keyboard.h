// The keyboard calls and the yes/no question of the exception report.
#pragma once

#include <cstdint>

#include "platform/keyboard_services.h"

namespace rt {

// The keyboard services, called directly: there is no 16-bit switching here.
uint16_t CallKbdCharIn(KeyInfo* key, uint16_t wait, uint16_t handle);
uint16_t CallKbdGetStatus(KeyboardStatus* status, uint16_t handle);
uint16_t CallKbdPeek(KeyInfo* key, uint16_t handle);

// Waits for a key and returns its character code (0 for an extended key).
uint8_t ReadKey();

// The answer to the yes/no question: Abort is Ctrl-C.
enum class ContinueAnswer : uint8_t { Yes, No, Abort };

// Writes the prompt's `length` characters on standard error and reads keys
// until Y/y, N/n or Ctrl-C decides; echoes the deciding key and a line end.
// When standard error is not a console, the answer is no at once; when no
// key can be read, the answer is no.  The terminal is restored before it
// returns.
[[gnu::noinline]] ContinueAnswer AskContinueAnswer(const void* prompt, uint32_t length);

// The question for compiled code, the prompt a HeapString or StringTemp
// reference; Ctrl-C ends the program with exit code 0.  True for yes.
[[gnu::noinline]] bool AskToContinue(const uint8_t* prompt);

}  // namespace rt
