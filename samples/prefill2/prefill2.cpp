// Program prefill2: the initial value of a record type reaches a local
// variable in each call of a procedure and a variable created on the heap.

#include <cstddef>
#include <cstring>

#include "files/file_lifecycle.h"
#include "frames/frames.h"
#include "memory/heap.h"
#include "output/integer_output.h"
#include "output/real_float.h"
#include "output/real_module.h"
#include "output/write_statements.h"
#include "startup/modules.h"
#include "startup/program_entry.h"

namespace prefill2 {

namespace {

[[maybe_unused]] const uint8_t kModuleName[] = {8, 'p', 'r', 'e', 'f', 'i', 'l', 'l', '2'};

// The record type InitRecord, without alignment gaps.
struct [[gnu::packed]] InitRecord {
  int32_t number;
  uint8_t tag;
  double value;
  uint8_t extra[8];
};
static_assert(sizeof(InitRecord) == 21 && offsetof(InitRecord, value) == 5 && offsetof(InitRecord, extra) == 13);

// The type's initial value: one constant image of the whole record.
const InitRecord kInitRecordImage = {100, 1, 2.5, {0x87, 0, 0, 0, 0, 0, 0x37, 0}};

// A heap block for an InitRecord: its size rounded up to a multiple of 4.
constexpr uint32_t kInitRecordBlock = 24;

uint32_t moduleInitFlag = rt::kModuleNotInitialized;
uint8_t index;
InitRecord* dynamicRecord;

RT_PROCEDURE void ModuleCheckEntry(uint32_t) {}

bool ModuleInitHook() {
  if (!rt::TakeModuleInitFlag(&moduleInitFlag)) return false;
  rt::OpenStandardOutputOnce();
  return true;
}

RT_PROCEDURE void ShowRecord(uint8_t selector) {
  RT_ENTER(frame, rt::kStandardMarker);
  InitRecord local;
  std::memset(&local, 0, sizeof local);
  std::memcpy(&local, &kInitRecordImage, sizeof local);
  rt::BeginWriteText(&rt::standardOutput);
  rt::WriteInteger(&rt::standardOutput, 6, selector * local.number);
  rt::Writeln(&rt::standardOutput);
  if (selector == 1 && local.tag == selector) {
    rt::BeginWriteText(&rt::standardOutput);
    rt::WriteRealFloat(&rt::standardOutput, 14, local.value);
    rt::Writeln(&rt::standardOutput);
  }
  RT_LEAVE(frame);
}

RT_PROCEDURE void MainBody() {
  RT_ENTER(frame, rt::kStandardMarker);
  for (index = 0; index <= 2; ++index) ShowRecord(index);
  rt::HeapAllocateExact(kInitRecordBlock, 1, reinterpret_cast<void**>(&dynamicRecord));
  std::memcpy(dynamicRecord, &kInitRecordImage, sizeof(InitRecord));
  rt::BeginWriteText(&rt::standardOutput);
  rt::WriteInteger(&rt::standardOutput, 6, dynamicRecord->number);
  rt::WriteRealFloat(&rt::standardOutput, 14, dynamicRecord->value);
  rt::Writeln(&rt::standardOutput);
  RT_LEAVE(frame);
}

// The program's ModuleInitTable, in link order.
const rt::ModuleInitHook kModuleInitTable[] = {ModuleInitHook, rt::kzfil19::ModuleInitHook};

const rt::ProgramImage kImage{MainBody, ModuleCheckEntry, kModuleInitTable,
                              kModuleInitTable + sizeof kModuleInitTable / sizeof kModuleInitTable[0]};

}  // namespace

}  // namespace prefill2

RT_PROGRAM_MAIN(prefill2::kImage)
