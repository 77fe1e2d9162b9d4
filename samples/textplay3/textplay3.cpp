// Program textplay3: strings whose capacity is chosen at run time.
// MakeString copies its string argument into a new HeapString of exactly the
// argument's length.

#include "files/file_lifecycle.h"
#include "frames/frames.h"
#include "output/write_statements.h"
#include "startup/modules.h"
#include "startup/program_entry.h"
#include "strings/compiled_temps.h"
#include "strings/heap_string.h"
#include "strings/new_string.h"
#include "strings/string_layouts.h"
#include "strings/string_store.h"
#include "strings/string_temps.h"

namespace textplay3 {

namespace {

[[maybe_unused]] const uint8_t kModuleName[] = {9, 't', 'e', 'x', 't', 'p', 'l', 'a', 'y', '3'};
// The literal texts, back to back without length bytes.
const char kTexts[] = "the ideal bath companion is (some say) ";
const char* const kBathCompanion = kTexts;  // 24 characters
const char* const kSomeSay = kTexts + 24;   // 15

bool ModuleInitHook();

// The program's data: its ModuleInitTable, its moduleInitFlag, then the
// module variables.
const rt::ModuleInitHook kModuleInitTable[] = {ModuleInitHook};
uint32_t moduleInitFlag = rt::kModuleNotInitialized;
uint8_t* p1;
uint8_t* p2;

RT_PROCEDURE void ModuleCheckEntry(uint32_t) {}

bool ModuleInitHook() {
  if (!rt::TakeModuleInitFlag(&moduleInitFlag)) return false;
  rt::OpenStandardOutputOnce();
  return true;
}

// s is a string parameter: a reference to its first character, its capacity
// in the descriptor before it.
RT_PROCEDURE uint8_t* MakeString(const uint8_t* s) {
  RT_ENTER(frame, rt::kStandardMarker);
  uint8_t* result;
  rt::NewHeapString(&result, static_cast<int32_t>(rt::HeapStringLength(s)), 0);
  rt::PushChars(s, rt::HeapStringLength(s));
  uint32_t capacity = rt::HeapStringCapacity(result);
  rt::EndBoundedStore(result, capacity, rt::PopToString(result, capacity));
  RT_LEAVE(frame);
  return result;
}

RT_PROCEDURE void MainBody() {
  RT_ENTER(frame, rt::kStandardMarker);
  // p1 := MakeString("A yellow duck"): the literal's temporary is the string.
  rt::TempMark mark = rt::RecordTempPosition();
  rt::PushTempWord(rt::TempGroup("k"));
  rt::PushTempWord(rt::TempGroup(" duc"));
  rt::PushTempWord(rt::TempGroup("llow"));
  rt::PushTempWord(rt::TempGroup("A ye"));
  rt::PushTempWord(rt::MakeStringDescriptor(13));
  uint8_t* made = MakeString(rt::TopTemp().Characters());
  rt::RestoreTempPosition(mark);
  p1 = made;

  mark = rt::RecordTempPosition();
  rt::PushChars(kBathCompanion, 24);
  made = MakeString(rt::TopTemp().Characters());
  rt::RestoreTempPosition(mark);
  p2 = made;

  rt::BeginWriteText(&rt::standardOutput);
  rt::WriteString(&rt::standardOutput, static_cast<int32_t>(rt::HeapStringLength(p1)), 13, p1);
  rt::WriteString(&rt::standardOutput, 15, 15, kSomeSay);
  rt::WriteString(&rt::standardOutput, static_cast<int32_t>(rt::HeapStringLength(p2)), 24, p2);
  rt::Writeln(&rt::standardOutput);

  rt::DisposeHeapString(p1);  // p2 stays allocated until the process ends
  RT_LEAVE(frame);
}

const rt::ProgramImage kImage{MainBody, ModuleCheckEntry, kModuleInitTable,
                              kModuleInitTable + sizeof kModuleInitTable / sizeof kModuleInitTable[0]};

}  // namespace

}  // namespace textplay3

RT_PROGRAM_MAIN(textplay3::kImage)
