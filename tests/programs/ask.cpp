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
//   ask dispositions          AskToContinue, then "dispositions as before"
//                             when every signal has the disposition it had
//                             before the question, or the signals that differ
//   ask peek | ask nowait     KbdPeek, or KbdCharIn without waiting: "none"
//                             when no key was waiting, else the key's
//                             character and scan code
//   ask fault                 AskToContinue while another thread, once the
//                             terminal is raw, writes to a page that cannot
//                             be touched: a real fault that no handler takes

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <termios.h>
#include <time.h>

#include <cstdlib>
#include <cstring>

#include "input/keyboard.h"
#include "frames/frames.h"
#include "platform/failure_seam.h"
#include "platform/os_services.h"
#include "strings/heap_string.h"
#include "startup/program_entry.h"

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

void SayNumber(unsigned value) {
  char digits[12];
  int at = sizeof digits;
  digits[--at] = '\0';
  do digits[--at] = static_cast<char>('0' + value % 10);
  while ((value /= 10) != 0);
  Say(digits + at);
}

// Every signal's handler and flags.  The C library adds flags of its own
// when it sets an action: only those that a program sets are compared.
constexpr int kProgramFlags = SA_SIGINFO | SA_ONSTACK | SA_RESTART | SA_NODEFER | SA_RESETHAND | SA_NOCLDSTOP;
struct Dispositions {
  struct sigaction of[NSIG];
  void Take() {
    for (int signal = 1; signal < NSIG; ++signal) sigaction(signal, nullptr, &of[signal]);
  }
};
Dispositions before, after;

void AskAndCompareDispositions() {
  before.Take();
  Say(rt::AskToContinue(PromptText()) ? "yes\r\n" : "no\r\n");
  after.Take();
  bool same = true;
  for (int signal = 1; signal < NSIG; ++signal) {
    const struct sigaction &was = before.of[signal], &is = after.of[signal];
    if (was.sa_handler == is.sa_handler && (was.sa_flags & kProgramFlags) == (is.sa_flags & kProgramFlags))
      continue;
    Say(same ? "changed:" : "");
    Say(" ");
    SayNumber(static_cast<unsigned>(signal));
    same = false;
  }
  Say(same ? "dispositions as before\r\n" : "\r\n");
}

// Waits until the question has put the terminal into raw mode, then faults.
void* FaultOnceRaw(void*) {
  struct termios settings {};
  const struct timespec pause = {0, 1000000};
  while (tcgetattr(0, &settings) == 0 && (settings.c_lflag & ICANON) != 0) nanosleep(&pause, nullptr);
  // Long enough for a watcher to see the terminal raw.
  const struct timespec seen = {0, 200000000};
  nanosleep(&seen, nullptr);
  // A page of the process's own that cannot be touched: the sanitizers
  // would take a null pointer themselves.
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  *static_cast<volatile int*>(page) = 1;
  return nullptr;
}

void AskWhileAnotherThreadFaults() {
  pthread_t thread;
  if (pthread_create(&thread, nullptr, FaultOnceRaw, nullptr) != 0) {
    Say("no thread\r\n");
    return;
  }
  Say(rt::AskToContinue(PromptText()) ? "yes\r\n" : "no\r\n");
}

void SayKey(rt::ApiRet rc, const rt::KeyInfo& key) {
  if (rc != rt::NO_ERROR) {
    Say("failed\r\n");
  } else if (key.status == 0) {
    Say("none\r\n");
  } else {
    SayNumber(key.character);
    Say(" ");
    SayNumber(key.scan);
    Say("\r\n");
  }
}

RT_PROCEDURE void MainBody() {
  RT_ENTER(frame, rt::kStandardMarker);
  rt::KeyInfo key{};
  if (Mode("dispositions")) {
    AskAndCompareDispositions();
  } else if (Mode("fault")) {
    AskWhileAnotherThreadFaults();
  } else if (Mode("peek")) {
    rt::ApiRet rc = rt::KbdPeek(&key, 0);
    SayKey(rc, key);
  } else if (Mode("nowait")) {
    rt::ApiRet rc = rt::KbdCharIn(&key, rt::IO_NOWAIT, 0);
    SayKey(rc, key);
  } else if (Mode("answer")) {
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
