// rtprobe: a program built on the runtime that exposes runtime operations
// for black-box tests.  Each subcommand lives in a file of its own.
//
//   rtprobe split TEXT        the argument splitting applied to TEXT
//   rtprobe halt CODE DEPTH   Halt(CODE) from DEPTH nested procedures

#include "lifecycle/frames.h"
#include "lifecycle/program_entry.h"
#include "probe_commands.h"
#include "probe_output.h"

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

const rt::ProgramImage image{MainBody};

}  // namespace

int main(int argc, char** argv) {
  savedArgc = argc;
  savedArgv = argv;
  return rt::ProcessMain(argc, argv, image);
}
