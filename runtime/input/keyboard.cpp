#include "input/keyboard.h"

#include "exceptions/case_selection.h"
#include "exceptions/termination.h"
#include "exceptions/thread_block.h"
#include "files/os_file_interface.h"
#include "output/write_path.h"
#include "strings/heap_string.h"

namespace rt {

uint16_t CallKbdCharIn(KeyInfo* key, uint16_t wait, uint16_t handle) {
  return static_cast<uint16_t>(KbdCharIn(key, wait, handle));
}

uint16_t CallKbdGetStatus(KeyboardStatus* status, uint16_t handle) {
  status->size = sizeof(KeyboardStatus);
  return static_cast<uint16_t>(KbdGetStatus(status, handle));
}

uint16_t CallKbdPeek(KeyInfo* key, uint16_t handle) { return static_cast<uint16_t>(KbdPeek(key, handle)); }

uint8_t ReadKey() {
  KeyInfo key{};
  SetLastOSResult(CallKbdCharIn(&key, IO_WAIT, 0));
  return key.character;
}

namespace {

enum Answer : CaseTarget { kOtherKey, kExtendedKey, kAbort, kYes, kNo };

const CaseRange kAnswers[] = {
    {0, 0, kExtendedKey}, {3, 3, kAbort}, {'N', 'N', kNo}, {'Y', 'Y', kYes}, {'n', 'n', kNo}, {'y', 'y', kYes},
};

// Reads keys until one decides; false when no key can be read.
bool ReadDecidingKey(uint8_t* key, CaseTarget* choice) {
  for (;;) {
    *key = ReadKey();
    if (GetLastOSResult() != 0) return false;
    *choice = CaseRanges(*key, kAnswers, sizeof kAnswers / sizeof kAnswers[0], kOtherKey);
    if (*choice == kExtendedKey) {
      ReadKey();  // an extended key's scan code, which comes as the next key, is dropped
      if (GetLastOSResult() != 0) return false;
      continue;
    }
    if (*choice != kOtherKey) return true;
  }
}

}  // namespace

ContinueAnswer AskContinueAnswer(const void* prompt, uint32_t length) {
  // Only a terminal is asked; any other handle, a device or not, answers no.
  constexpr uint16_t kConsole = kHandleCharDevice | kHandleStandardInput | kHandleStandardOutput;
  uint16_t type;
  QueryHandleType(2, &type);
  if ((type & kConsole) != kConsole) return ContinueAnswer::No;
  OsWrite(length, prompt, 2);
  // The terminal stays raw from the first key to the last, and is restored
  // before anything more is written.
  uint8_t key = 0;
  CaseTarget choice = kOtherKey;
  uint32_t rc = KbdHoldRawMode(0);
  bool decided = false;
  if (rc == 0) {
    decided = ReadDecidingKey(&key, &choice);
    rc = KbdReleaseRawMode(0);
    if (rc != 0) decided = false;
  }
  if (rc != 0) SetLastOSResult(rc);
  if (!decided) {
    // No key can be read: the question ends with no, on a line of its own.
    OsWrite(2, "\r\n", 2);
    return ContinueAnswer::No;
  }
  uint8_t echo[3] = {key, '\r', '\n'};
  OsWrite(3, echo, 2);
  return choice == kAbort ? ContinueAnswer::Abort : choice == kYes ? ContinueAnswer::Yes : ContinueAnswer::No;
}

bool AskToContinue(const uint8_t* prompt) {
  ContinueAnswer answer = AskContinueAnswer(prompt, HeapStringLength(prompt));
  if (answer == ContinueAnswer::Abort) Halt(0);
  return answer == ContinueAnswer::Yes;
}

}  // namespace rt
