// ask: asks "Do you wish to continue? " and prints the answer as yes or no
// on standard output.

#include "files/keyboard.h"
#include "lifecycle/frames.h"
#include "lifecycle/program_entry.h"
#include "platform/os_services.h"

namespace {

// The prompt as a HeapString: descriptor (capacity 25, area 28), characters,
// free count 0.
struct alignas(4) Prompt {
  uint32_t descriptor = 25 | (28u << 16);
  char text[28] = "Do you wish to continue? ";
} prompt;

RT_PROCEDURE void MainBody() {
  RT_ENTER(frame, rt::kStandardMarker);
  bool yes = rt::AskToContinue(reinterpret_cast<const uint8_t*>(prompt.text));
  uint32_t written;
  rt::DosWrite(1, yes ? "yes\r\n" : "no\r\n", yes ? 5 : 4, &written);
  RT_LEAVE(frame);
}

const rt::ProgramImage image{MainBody};

}  // namespace

RT_PROGRAM_MAIN(image)
