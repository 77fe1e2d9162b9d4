// Program prefill1: a module-level integer and two 8-bit variables with
// initial values, and a record type whose initial value reaches a local
// variable.

#include <cstddef>
#include <cstring>

#include "files/file_lifecycle.h"
#include "frames/frames.h"
#include "output/integer_output.h"
#include "output/real_float.h"
#include "output/real_module.h"
#include "output/write_statements.h"
#include "startup/modules.h"
#include "startup/program_entry.h"

// The initial values of cr and cy; a build may give others.
#ifndef PREFILL1_CR
#define PREFILL1_CR 1
#endif
#ifndef PREFILL1_CY
#define PREFILL1_CY 0
#endif

namespace prefill1 {

namespace {

[[maybe_unused]] const uint8_t kModuleName[] = {8, 'p', 'r', 'e', 'f', 'i', 'l', 'l', '1'};
const char kInitialized[] = "cr and cy initialized";  // 21 characters

// The record type InitRecord, without alignment gaps.
struct [[gnu::packed]] InitRecord {
  int32_t number;
  uint8_t tag;
  double value;
  uint8_t extra[8];
};
static_assert(sizeof(InitRecord) == 21 && offsetof(InitRecord, value) == 5 && offsetof(InitRecord, extra) == 13);

// The type's initial value: one constant image of the whole record.
const InitRecord kInitRecordImage = {100, 0xC2, 2.5, {0x87, 0, 0, 0, 0, 0, 0x37, 0}};

uint32_t moduleInitFlag = rt::kModuleNotInitialized;
int32_t startValue = 999;
uint8_t cr = PREFILL1_CR;
uint8_t cy = PREFILL1_CY;

RT_PROCEDURE void ModuleCheckEntry(uint32_t) {}

bool ModuleInitHook() {
  if (!rt::TakeModuleInitFlag(&moduleInitFlag)) return false;
  rt::OpenStandardOutputOnce();
  return true;
}

RT_PROCEDURE void ShowLocal() {
  RT_ENTER(frame, rt::kStandardMarker);
  InitRecord local;
  std::memset(&local, 0, sizeof local);
  std::memcpy(&local, &kInitRecordImage, sizeof local);
  rt::BeginWriteText(&rt::standardOutput);
  rt::WriteInteger(&rt::standardOutput, 6, local.number);
  rt::WriteRealFloat(&rt::standardOutput, 14, local.value);
  rt::Writeln(&rt::standardOutput);
  RT_LEAVE(frame);
}

RT_PROCEDURE void MainBody() {
  RT_ENTER(frame, rt::kStandardMarker);
  rt::BeginWriteText(&rt::standardOutput);
  rt::WriteInteger(&rt::standardOutput, 6, startValue + 1);
  rt::Writeln(&rt::standardOutput);
  if (cr == static_cast<uint8_t>(cy + 1) && static_cast<uint8_t>(cr + 1) == 2) {
    rt::BeginWriteText(&rt::standardOutput);
    rt::WriteString(&rt::standardOutput, 21, 21, kInitialized);
    rt::Writeln(&rt::standardOutput);
  }
  ShowLocal();
  RT_LEAVE(frame);
}

// The program's ModuleInitTable, in link order.
const rt::ModuleInitHook kModuleInitTable[] = {ModuleInitHook, rt::kzfil19::ModuleInitHook};

const rt::ProgramImage kImage{MainBody, ModuleCheckEntry, kModuleInitTable,
                              kModuleInitTable + sizeof kModuleInitTable / sizeof kModuleInitTable[0]};

}  // namespace

}  // namespace prefill1

RT_PROGRAM_MAIN(prefill1::kImage)
