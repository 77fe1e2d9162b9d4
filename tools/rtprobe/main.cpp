// rtprobe: a program built on the runtime that exposes runtime operations
// for black-box tests.  Each subcommand lives in a file of its own.
//
//   rtprobe split TEXT        the argument splitting applied to TEXT
//   rtprobe halt CODE DEPTH   `partial`, then Halt(CODE) from DEPTH nested procedures
//   rtprobe fault [--debugger-break] NAME [ARGS]  the fault or runtime error NAME
//                             in a compiled procedure (probe_fault.cpp lists them)
//   rtprobe int WIDTH VALUE.. WriteInteger of each value in the field
//   rtprobe heap              the heap script read from standard input (probe_heap.cpp)
//   rtprobe real float WIDTH  WriteRealFloat of each value read from standard input
//   rtprobe real fixed WIDTH FD  WriteRealFixed of each value read from standard input
//   rtprobe read [N]          the elements of the standard input read as a text file, one a line
//
// The probe writes its lines to the standard output through the runtime's
// write statements.  Where it reads or writes a standard handle itself (the
// input of heap and real, the output of heap), a failed transfer ends it
// with `rtprobe: ... failed, error CODE` on standard error and the exit
// code 64, the code of a failed read or write of the runtime.

#include "files/file_lifecycle.h"
#include "frames/frames.h"
#include "output/real_module.h"
#include "probe_commands.h"
#include "probe_output.h"
#include "startup/modules.h"
#include "startup/program_entry.h"

namespace {

int savedArgc;
char** savedArgv;

struct Subcommand {
  const char* name;
  void (*run)(int argc, char** argv);  // argv[0] is the subcommand's name
};

const Subcommand kSubcommands[] = {
    {"split", probe::RunSplit},
    {"halt", probe::RunHalt},
    {"fault", probe::RunFault},
    {"int", probe::RunInt},
    {"heap", probe::RunHeap},
    {"real", probe::RunReal},
    {"read", probe::RunRead},
};

RT_PROCEDURE void MainBody() {
  RT_ENTER(frame, rt::kStandardMarker);
  const char* name = savedArgc > 1 ? savedArgv[1] : "";
  bool found = false;
  for (const Subcommand& command : kSubcommands) {
    if (probe::Equal(name, command.name)) {
      command.run(savedArgc - 1, savedArgv + 1);
      found = true;
      break;
    }
  }
  if (!found) probe::Usage("rtprobe split|halt ...");
  RT_LEAVE(frame);
}

uint32_t moduleInitFlag = rt::kModuleNotInitialized;

// The heap subcommand reports block addresses in arenas that the runtime's
// own allocations have not touched: for it the standard output stays
// closed and lines go straight to handle 1.
bool ModuleInitHook() {
  if (!rt::TakeModuleInitFlag(&moduleInitFlag)) return false;
  if (!(savedArgc > 1 && probe::Equal(savedArgv[1], "heap"))) rt::OpenStandardOutputOnce();
  return true;
}

// The probe's own module, then the real-output module.
const rt::ModuleInitHook kModuleInitTable[] = {ModuleInitHook, rt::kzfil19::ModuleInitHook};
const rt::ProgramImage image{MainBody, nullptr, kModuleInitTable, kModuleInitTable + 2};

}  // namespace

int main(int argc, char** argv) {
  savedArgc = argc;
  savedArgv = argv;
  // The probe takes its arguments from argv, whatever they hold: the
  // argument table gets the program name alone.
  return rt::ProcessMain(1, argv, image);
}
