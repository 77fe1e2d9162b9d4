// The skeleton of a program on the runtime that a test runs as a process:
// one module, whose initialisation opens the standard output and then does
// the program's own setting up, the program's main procedure, and main(),
// which keeps the command line for the program and hands over to the
// runtime's entry.
//
//   RT_PROCEDURE void MainBody() { RT_ENTER(frame, rt::kStandardMarker); ... RT_LEAVE(frame); }
//   KZRT_TEST_PROGRAM(MainBody)             or
//   KZRT_TEST_PROGRAM(MainBody, SetUp)      SetUp: void(), run once the output is open
#pragma once

#include <cstdint>

#include "files/file_lifecycle.h"
#include "frames/module_flags.h"
#include "startup/modules.h"
#include "startup/program_entry.h"

namespace test {

// The command line that main() received.
struct CommandLine {
  int count = 0;
  char** words = nullptr;
};
inline CommandLine commandLine;

// Word `i` of the command line (0 is the program), `absent` past its end.
inline const char* ProgramArgument(int i, const char* absent = "") {
  return i < commandLine.count ? commandLine.words[i] : absent;
}

inline void NothingToSetUp() {}

template <void (*MainProcedure)(), void (*SetUp)() = NothingToSetUp>
struct TestProgram {
  static inline uint32_t moduleInitFlag = rt::kModuleNotInitialized;

  static bool InitializeModule() {
    if (!rt::TakeModuleInitFlag(&moduleInitFlag)) return false;
    rt::OpenStandardOutputOnce();
    SetUp();
    return true;
  }

  static constexpr rt::ModuleInitHook kInitTable[] = {InitializeModule};
  static constexpr rt::ProgramImage kImage{MainProcedure, nullptr, kInitTable, kInitTable + 1};

  static int Main(int argc, char** argv) {
    commandLine = {argc, argv};
    return rt::ProcessMain(argc, argv, kImage);
  }
};

}  // namespace test

// main() of a test program: its main procedure, and optionally what its
// module sets up after opening the standard output.
#define KZRT_TEST_PROGRAM(...) \
  int main(int argc, char** argv) { return ::test::TestProgram<__VA_ARGS__>::Main(argc, argv); }
