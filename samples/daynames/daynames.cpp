// Program daynames: a constant table of fixed-length names indexed by a day
// number, trimming and concatenation, and a function whose result is a
// bounded string.

#include "files/file_lifecycle.h"
#include "frames/frames.h"
#include "output/write_statements.h"
#include "startup/modules.h"
#include "startup/program_entry.h"
#include "strings/compiled_temps.h"
#include "strings/string_layouts.h"
#include "strings/string_store.h"
#include "strings/string_temps.h"
#include "strings/temp_results.h"

namespace daynames {

namespace {

[[maybe_unused]] const uint8_t kModuleName[] = {8, 'd', 'a', 'y', 'n', 'a', 'm', 'e', 's'};

// Seven CharArrays of 5 characters, indexed by the day number (0 is Sunday).
const char kDayAbbrevs[] = "Sun  Mon  Tues Weds ThursFri  Satur";
constexpr uint32_t kAbbrevLength = 5;

bool ModuleInitHook();

// The program's data: its ModuleInitTable, its moduleInitFlag, then the
// module variable.
const rt::ModuleInitHook kModuleInitTable[] = {ModuleInitHook};
uint32_t moduleInitFlag = rt::kModuleNotInitialized;
uint8_t day;

RT_PROCEDURE void ModuleCheckEntry(uint32_t) {}

bool ModuleInitHook() {
  if (!rt::TakeModuleInitFlag(&moduleInitFlag)) return false;
  rt::OpenStandardOutputOnce();
  return true;
}

// result := TrimRight(dayAbbrevs[d]) + "day", in the caller's string of
// capacity 8.
RT_PROCEDURE void DayName(uint8_t d, rt::BoundedString<8>* result) {
  RT_ENTER(frame, rt::kStandardMarker);
  rt::PushTempWord(0);
  rt::PushTempWord(rt::TempGroup("day"));
  rt::PushTempWord(rt::MakeStringDescriptor(3));
  rt::PushChars(kDayAbbrevs + kAbbrevLength * d, kAbbrevLength);
  rt::TrimRight();
  rt::ConcatTemps();
  rt::EndBoundedStore(result->places, 8, rt::PopToString(result->places, 8));
  RT_LEAVE(frame);
}

RT_PROCEDURE void MainBody() {
  RT_ENTER(frame, rt::kStandardMarker);
  rt::BoundedString<8> name;
  for (day = 5; day >= 1; --day) {
    DayName(day, &name);
    rt::BeginWriteText(&rt::standardOutput);
    rt::WriteString(&rt::standardOutput, static_cast<int32_t>(name.Length()),
                    static_cast<int32_t>(name.Length()), name.places);
    rt::Writeln(&rt::standardOutput);
  }
  RT_LEAVE(frame);
}

const rt::ProgramImage kImage{MainBody, ModuleCheckEntry, kModuleInitTable,
                              kModuleInitTable + sizeof kModuleInitTable / sizeof kModuleInitTable[0]};

}  // namespace

}  // namespace daynames

RT_PROGRAM_MAIN(daynames::kImage)
