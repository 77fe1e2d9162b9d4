// unhandled CODE QUALIFIER SEVERITY: raises an exception that no handler
// takes, from a procedure called by the main body.

#include <cstdlib>

#include "exceptions/raise.h"
#include "lifecycle/frames.h"
#include "lifecycle/program_entry.h"
#include "platform/os_services.h"

namespace {

int argCount;
char** args;

RT_PROCEDURE void Inner() {
  RT_ENTER(frame, rt::kStandardMarker);
  auto number = [](int i) { return static_cast<uint32_t>(std::atoi(args[i])); };
  rt::RaiseAt(number(1), rt::QualifierWord(static_cast<uint8_t>(number(2)), static_cast<uint8_t>(number(3))), 0,
              __builtin_return_address(0));
  uint32_t written;
  rt::DosWrite(1, "continued\r\n", 11, &written);
  RT_LEAVE(frame);
}

RT_PROCEDURE void MainBody() {
  RT_ENTER(frame, rt::kStandardMarker);
  if (argCount == 4) Inner();
  RT_LEAVE(frame);
}

const rt::ProgramImage image{MainBody};

}  // namespace

int main(int argc, char** argv) {
  argCount = argc;
  args = argv;
  return rt::ProcessMain(argc, argv, image);
}
