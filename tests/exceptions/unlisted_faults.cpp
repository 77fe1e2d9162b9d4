// unlisted_faults KIND: a fault that the runtime's handler leaves to the
// system, which ends the process with the signal's default action.
//   single-step    the trap flag set: a single-step trap (SIGTRAP)
//   simd-divzero   an SSE division by zero with that exception unmasked (SIGFPE)
//   sent-segv      SIGSEGV that the program sends itself

#include <signal.h>

#include <cstring>

#include "frames/frames.h"
#include "startup/program_entry.h"
#include "machine_faults.h"

namespace {

int savedArgc;
char** savedArgv;

RT_PROCEDURE void MainBody() {
  RT_ENTER(frame, rt::kStandardMarker);
  const char* kind = savedArgc > 1 ? savedArgv[1] : "";
  if (std::strcmp(kind, "single-step") == 0) {
    test::MachineSingleStep();
  } else if (std::strcmp(kind, "simd-divzero") == 0) {
    test::MachineUnmaskedSimdDivide();
  } else if (std::strcmp(kind, "sent-segv") == 0) {
    raise(SIGSEGV);
  }
  RT_LEAVE(frame);
}

const rt::ProgramImage image{MainBody};

}  // namespace

int main(int argc, char** argv) {
  savedArgc = argc;
  savedArgv = argv;
  return rt::ProcessMain(argc, argv, image);
}
