// Start-up and termination.
//
// ProgramEntry builds the outermost frame on the stack the process started
// with, splits the command line, sets up the program's own 64 KB stack with
// the ThreadBlock at its top and runs the program there.  Termination (the
// end of the main body, or Halt from any depth) closes the files on the
// program's stack, then the outermost frame unwinds the exception
// registrations and returns the exit code.

#include "startup/program_entry.h"

#include "exceptions/raise.h"
#include "exceptions/system_handler.h"
#include "exceptions/thread_block.h"
#include "files/file_lifecycle.h"
#include "frames/frames.h"
#include "memory/heap.h"
#include "platform/jump.h"
#include "platform/os_exceptions.h"
#include "platform/os_services.h"
#include "platform/process.h"
#include "platform/runtime_stack.h"
#include "platform/stack_geometry.h"
#include "platform/stack_switch.h"
#include "report/report.h"
#include "startup/argument_table.h"
#include "startup/command_line.h"
#include "startup/modules.h"

namespace rt {

namespace {

constexpr int32_t kMaxNameSearch = 256;
constexpr int32_t kMaxNameLength = 255;
constexpr uint32_t kStackGap = 8;  // between the stack and the ThreadBlock
// Where pointers are 32-bit, the stack starts 0x25C below its end, where
// compiled code expects it.
static_assert(sizeof(void*) != 4 || sizeof(ThreadBlock) + kStackGap == 0x25C);

struct Program {
  const ProgramImage* image;
  ProcedureFrame* outermost;
  JumpBuffer end;  // where Halt continues, on the program's stack
};

Program program;

// On the program's own stack: from installing the exception handler to
// closing the files.
void RunProgram(void*) {
  if (rt_capture_jump_point(&program.end) == 0) {
    SetTerminationPoint(&program.end, program.outermost, CloseAllFiles);
    InstallExceptionHandler();
    HeapInit();
    const ProgramImage& image = *program.image;
    CheckModuleInterfaces(image.checkEntry);
    InitializeModules(image.initTable, image.initTableEnd);
    image.mainBody();
    RunExitProcedures();
  }
  // Halt arrives here with the frame chain reset to the outermost frame and
  // the files closed.
  CloseAllFiles();
}

void RecordProgramName(const char* commandLine) {
  int32_t length = BoundedLength(commandLine, kMaxNameSearch);
  argumentTable.entries[0] = {commandLine, length > kMaxNameLength ? kMaxNameLength : length};
}

const char* ArgumentString(const char* commandLine) {
  const char* at = commandLine;
  while (*at != '\0') ++at;
  return at + 1;
}

}  // namespace

int32_t ProgramEntry(const ProgramImage& image, const char* commandLine) {
  SetUnhandledReport(ReportException);
  ProcedureFrame outermost{};
  outermost.returnAddress = __builtin_return_address(0);
  outermost.handlerList = kEmptyHandlerList;
  outermost.machineFrame = __builtin_frame_address(0);
  currentFrame = &outermost;

  RecordProgramName(commandLine);
  const char* arguments = ArgumentString(commandLine);
  if (*arguments != '\0') {
    argumentTable.argumentText = arguments;
    SplitArguments(&argumentTable, arguments, BoundedLength(arguments, kMaxArgumentText));
  }

  char* lower = nullptr;
  if (ApiRet rc = ReserveThreadStacks(&lower); rc != NO_ERROR) return static_cast<int32_t>(rc);
  char* upper = lower + kProgramStackSize;

  SetStackBounds(lower, upper);
  PrepareProcess();
  program = Program{&image, &outermost, {}};
  SetTerminationPoint(nullptr, nullptr, nullptr);
  char* top = upper - sizeof(ThreadBlock) - kStackGap;
  RunOnStack(lower, upper, top, RunProgram, nullptr);

  // Back on the process's stack: every registered handler gets the unwind
  // notification.
  DosUnwindException(nullptr, nullptr, nullptr);
  currentFrame = nullptr;
  return ExitCode;
}

int32_t ProcessMain(int argc, char** argv, const ProgramImage& image) {
  static char commandLine[8192];
  CommandLineResult built = BuildCommandLine(argc, argv, commandLine, sizeof commandLine);
  if (built.fault != CommandLineFault::None) {
    // The program is not run with arguments other than those it was given.
    ReportCommandLineFault(built);
    return static_cast<int32_t>(ERROR_INVALID_PARAMETER);
  }
  return ProgramEntry(image, commandLine);
}

}  // namespace rt
