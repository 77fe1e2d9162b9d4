// B1: a program that writes 2,000,000 lines of WriteInteger(i, 8) and
// Writeln to its standard output.

#include "files/file_lifecycle.h"
#include "frames/frames.h"
#include "output/integer_output.h"
#include "output/write_statements.h"
#include "startup/modules.h"
#include "startup/program_entry.h"

namespace lines {

namespace {

// The program image hands the runtime a main body, an entry check and a table of one init hook.
// The hook opens standard output, which the loop in MainBody then writes to.
constexpr int32_t kLines = 2000000;

bool ModuleInitHook();

const rt::ModuleInitHook kModuleInitTable[] = {ModuleInitHook};
uint32_t moduleInitFlag = rt::kModuleNotInitialized;
int32_t i;

RT_PROCEDURE void ModuleCheckEntry(uint32_t) {}

bool ModuleInitHook() {
  // When the flag cannot be taken, the hook returns false before the open.
  if (!rt::TakeModuleInitFlag(&moduleInitFlag)) return false;
  rt::OpenStandardOutputOnce();
  return true;
}

RT_PROCEDURE void MainBody() {
  RT_ENTER(frame, rt::kStandardMarker);
  for (i = 1; i <= kLines; ++i) {
    rt::BeginWriteText(&rt::standardOutput);
    rt::WriteInteger(&rt::standardOutput, 8, i);
    rt::Writeln(&rt::standardOutput);
  }
  RT_LEAVE(frame);
}

// The table is passed as begin and end pointers; with one hook the end is kModuleInitTable + 1.
const rt::ProgramImage kImage{MainBody, ModuleCheckEntry, kModuleInitTable,
                              kModuleInitTable + sizeof kModuleInitTable / sizeof kModuleInitTable[0]};

}  // namespace

}  // namespace lines

RT_PROGRAM_MAIN(lines::kImage)
