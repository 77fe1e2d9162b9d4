// Module guardmod: owns v, initialises it to 1, and prints its final value
// from its finalisation part.

#include "guardmod.h"

#include "files/file_lifecycle.h"
#include "frames/frames.h"
#include "output/integer_output.h"
#include "output/write_statements.h"
#include "startup/modules.h"

#ifndef GUARDMOD_OWN_VERSION
// A build may define this differently, so that the version guardmod checks differs from the
// kInterfaceVersion its importers pass.
#define GUARDMOD_OWN_VERSION guardmod::kInterfaceVersion
#endif

namespace guardmod {

namespace {

const uint8_t kModuleName[] = {8, 'g', 'u', 'a', 'r', 'd', 'm', 'o', 'd'};
const uint32_t kOwnVersion = GUARDMOD_OWN_VERSION;
const char kFinalValue[] = "Final value of v is ";  // 20 characters

RT_PROCEDURE void Finalization() {
  RT_ENTER(frame, rt::kStandardMarker);
  rt::BeginWriteText(&rt::standardOutput);
  rt::WriteString(&rt::standardOutput, 20, 20, kFinalValue);
  rt::WriteInteger(&rt::standardOutput, 1, v);
  rt::Writeln(&rt::standardOutput);
  RT_LEAVE(frame);
}

}  // namespace

int32_t v;
uint32_t moduleInitFlag = rt::kModuleNotInitialized;

RT_PROCEDURE void Increment() {
  RT_ENTER(frame, rt::kStandardMarker);
  // Wraps after 3, so from the initial 1 the values run 2, 3, 0, 1.
  if (v == 3)
    v = 0;
  else
    v = v + 1;
  RT_LEAVE(frame);
}

RT_PROCEDURE void ModuleCheckEntry(uint32_t expectedVersion) {
  // A true result ends the check here, without reaching EndModuleCheck.
  if (rt::CheckModuleVersion(kModuleName, kOwnVersion, expectedVersion, __builtin_return_address(0))) return;
  rt::EndModuleCheck();  // guardmod imports nothing
}

bool ModuleInitHook() {
  // When the flag is not taken, the hook leaves early, so v is not reset and Finalization is not
  // registered again.
  if (!rt::TakeModuleInitFlag(&moduleInitFlag)) return false;
  rt::OpenStandardOutputOnce();
  v = 1;
  rt::RegisterExitProcedure(Finalization);
  return true;
}

}  // namespace guardmod
