// Start-up and termination: the runtime owns the process from entry to exit.
#pragma once

#include <cstdint>

#include "exceptions/termination.h"
#include "startup/modules.h"

namespace rt {

// What a program hands to the runtime at its entry: the main module's body
// (a compiled procedure), its check entry, and the program's
// ModuleInitTable [initTable, initTableEnd).
struct ProgramImage {
  void (*mainBody)();
  ModuleCheckEntry checkEntry = nullptr;
  const ModuleInitHook* initTable = nullptr;
  const ModuleInitHook* initTableEnd = nullptr;
};

// The whole life of the program: splits the command line (the program name
// and a NUL, then the argument string and a NUL), sets up the program's own
// stack, runs start-up, the main body and termination, and returns the exit
// code; or the system's error code when the stack cannot be set up.
int32_t ProgramEntry(const ProgramImage& image, const char* commandLine);

// Rebuilds the command-line text from argv and runs ProgramEntry.  Arguments
// that the splitting cannot give back whole (see BuildCommandLine) are
// refused: a line on standard error, and the exit code 87 (invalid
// parameter) without running the program.  A program that reads its
// arguments from argv itself passes argc 1.
int32_t ProcessMain(int argc, char** argv, const ProgramImage& image);

}  // namespace rt

// The process entry of a program: `image` is its ProgramImage.
#define RT_PROGRAM_MAIN(image) \
  int main(int argc, char** argv) { return ::rt::ProcessMain(argc, argv, (image)); }
