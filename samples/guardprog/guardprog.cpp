// Program guardprog: imports guardmod, reads v after each change and prints
// its initial value and its range.

#include "files/file_lifecycle.h"
#include "guardmod.h"
#include "frames/frames.h"
#include "output/integer_output.h"
#include "output/write_statements.h"
#include "startup/modules.h"
#include "startup/program_entry.h"

namespace guardprog {

namespace {

[[maybe_unused]] const uint8_t kModuleName[] = {9, 'g', 'u', 'a', 'r', 'd', 'p', 'r', 'o', 'g'};
// The literal texts, back to back without length bytes.
const char kTexts[] = "Initial value of v is Range of v is  to ";
const char* const kInitialValue = kTexts;  // 22 characters
const char* const kRange = kTexts + 22;    // 14
const char* const kTo = kTexts + 36;       // 4

uint32_t moduleInitFlag = rt::kModuleNotInitialized;
int32_t before;
int32_t after;

// Its own version argument is ignored; what is checked is guardmod's interface version as compiled
// into this program from the header.
RT_PROCEDURE void ModuleCheckEntry(uint32_t) { guardmod::ModuleCheckEntry(guardmod::kInterfaceVersion); }

bool ModuleInitHook() {
  // Tested before this module's own flag is taken, so a false return here leaves that flag
  // untouched and a later call can still succeed. The table below lists this hook ahead of
  // guardmod's.
  if (!rt::ModuleInitialized(&guardmod::moduleInitFlag)) return false;
  if (!rt::TakeModuleInitFlag(&moduleInitFlag)) return false;
  rt::OpenStandardOutputOnce();
  return true;
}

RT_PROCEDURE void MainBody() {
  RT_ENTER(frame, rt::kStandardMarker);
  rt::BeginWriteText(&rt::standardOutput);
  rt::WriteString(&rt::standardOutput, 22, 22, kInitialValue);
  rt::WriteInteger(&rt::standardOutput, 1, guardmod::v);
  rt::Writeln(&rt::standardOutput);
  // Runs until an increment makes v smaller. From 1 the pairs are 1 and 2, 2 and 3, 3 and 0, so it
  // stops with after = 0, the lowest value, and before = 3, the highest.
  do {
    before = guardmod::v;
    guardmod::Increment();
    after = guardmod::v;
  } while (after >= before);
  rt::BeginWriteText(&rt::standardOutput);
  rt::WriteString(&rt::standardOutput, 14, 14, kRange);
  rt::WriteInteger(&rt::standardOutput, 1, after);
  rt::WriteString(&rt::standardOutput, 4, 4, kTo);
  rt::WriteInteger(&rt::standardOutput, 1, before);
  rt::Writeln(&rt::standardOutput);
  // Moves v from 0 to 1, which is the value guardmod's Finalization then prints.
  guardmod::Increment();
  RT_LEAVE(frame);
}

// The program's ModuleInitTable, in link order.
const rt::ModuleInitHook kModuleInitTable[] = {ModuleInitHook, guardmod::ModuleInitHook};

// The last member points one past the table's final hook, so added hooks are counted
// automatically.
const rt::ProgramImage kImage{MainBody, ModuleCheckEntry, kModuleInitTable,
                              kModuleInitTable + sizeof kModuleInitTable / sizeof kModuleInitTable[0]};

}  // namespace

}  // namespace guardprog

RT_PROGRAM_MAIN(guardprog::kImage)
