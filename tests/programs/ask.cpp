// ask [MODE]: asks "Do you wish to continue? " and prints the answer on
// standard output.
//
//   ask                       AskToContinue; prints yes or no
//   ask answer                AskContinueAnswer; prints yes, no or abort
//   ask fail SERVICE SKIP     AskToContinue after arming the failure seam:
//                             the call of SERVICE (open, settings or read:
//                             the terminal's opening, settings or reads)
//                             after SKIP successful ones fails; "unused"
//                             follows the answer when that call never came

#include <cstdlib>
#include <cstring>

#include "files/keyboard.h"
#include "lifecycle/frames.h"
#include "platform/failure_seam.h"
#include "platform/os_services.h"
#include "strings/heap_string.h"
#include "lifecycle/startup/program_entry.h"

namespace {

int argCount;
char** args;

// The prompt as a HeapString: descriptor (capacity 25, area 28), characters,
// free count 0.
struct alignas(4) Prompt {
  uint32_t descriptor = 25 | (28u << 16);
  char text[28] = "Do you wish to continue? ";
} prompt;

const uint8_t* PromptText() { return reinterpret_cast<const uint8_t*>(prompt.text); }

void Say(const char* text) {
  uint32_t written;
  rt::DosWrite(1, text, static_cast<uint32_t>(std::strlen(text)), &written);
}

bool Mode(const char* name) { return argCount > 1 && std::strcmp(args[1], name) == 0; }

void ArmFailure() {
  const char* service = argCount > 2 ? args[2] : "";
  rt::Service which = std::strcmp(service, "open") == 0       ? rt::Service::TerminalOpen
                      : std::strcmp(service, "settings") == 0 ? rt::Service::TerminalSettings
                                                              : rt::Service::TerminalRead;
  auto skip = static_cast<uint32_t>(argCount > 3 ? std::strtoul(args[3], nullptr, 10) : 0);
  rt::FailServiceCall(which, skip, rt::ERROR_INVALID_HANDLE);
}

RT_PROCEDURE void MainBody() {
  RT_ENTER(frame, rt::kStandardMarker);
  if (Mode("answer")) {
    rt::ContinueAnswer answer = rt::AskContinueAnswer(PromptText(), rt::HeapStringLength(PromptText()));
    Say(answer == rt::ContinueAnswer::Yes  ? "yes\r\n"
        : answer == rt::ContinueAnswer::No ? "no\r\n"
                                           : "abort\r\n");
  } else {
    if (Mode("fail")) ArmFailure();
    Say(rt::AskToContinue(PromptText()) ? "yes\r\n" : "no\r\n");
    if (Mode("fail") && (rt::ServiceFailurePending(rt::Service::TerminalOpen) ||
                         rt::ServiceFailurePending(rt::Service::TerminalSettings) ||
                         rt::ServiceFailurePending(rt::Service::TerminalRead)))
      Say("unused\r\n");
  }
  RT_LEAVE(frame);
}

const rt::ProgramImage image{MainBody};

}  // namespace

int main(int argc, char** argv) {
  argCount = argc;
  args = argv;
  return rt::ProcessMain(argc, argv, image);
}
