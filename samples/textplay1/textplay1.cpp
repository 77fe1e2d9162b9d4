// Program textplay1: prefixes and substrings of a string variable,
// concatenation of variables with a literal, and assignment to a
// two-character slice.

#include "files/file_lifecycle.h"
#include "frames/frames.h"
#include "output/write_statements.h"
#include "startup/modules.h"
#include "startup/program_entry.h"
#include "strings/compiled_temps.h"
#include "strings/string_layouts.h"
#include "strings/string_store.h"
#include "strings/string_temps.h"
#include "strings/substring_bounds.h"
#include "strings/temp_results.h"

namespace textplay1 {

namespace {

[[maybe_unused]] const uint8_t kModuleName[] = {9, 't', 'e', 'x', 't', 'p', 'l', 'a', 'y', '1'};
// The literal texts, back to back without length bytes.
const char kTexts[] = "1234567890The quick brown foxthe lazy dog. laughs at ";
const char* const kDigits = kTexts;         // 10 characters
const char* const kQuickFox = kTexts + 10;  // 19
const char* const kLazyDog = kTexts + 29;   // 13
const char* const kLaughsAt = kTexts + 42;  // 11

bool ModuleInitHook();

// The program's data: its ModuleInitTable, its moduleInitFlag, then the
// module variables.
const rt::ModuleInitHook kModuleInitTable[] = {ModuleInitHook};
uint32_t moduleInitFlag = rt::kModuleNotInitialized;
rt::BoundedString<20> s1;
rt::BoundedString<20> s2;
int32_t i;

RT_PROCEDURE void ModuleCheckEntry(uint32_t) {}

bool ModuleInitHook() {
  if (!rt::TakeModuleInitFlag(&moduleInitFlag)) return false;
  rt::OpenStandardOutputOnce();
  return true;
}

// Writes the top temporary in a field as wide as it is and releases it.
[[gnu::always_inline]] inline void WriteTopTemp() {
  uint32_t n = rt::TopTemp().length;
  rt::WriteString(&rt::standardOutput, static_cast<int32_t>(n), static_cast<int32_t>(n),
                  rt::TopTemp().Characters());
  rt::DropTemp();
}

RT_PROCEDURE void MainBody() {
  RT_ENTER(frame, rt::kStandardMarker);
  s1.Store(kDigits, 10);
  for (i = 1; i <= 10; ++i) {
    rt::BeginWriteText(&rt::standardOutput);
    rt::PushChars(s1.places, static_cast<uint32_t>(i));
    WriteTopTemp();
    rt::WriteChar(&rt::standardOutput, 1, '.');
    rt::Substring tail =
        rt::SubstringBounds(s1.places, s1.Length(), i + 1, static_cast<int32_t>(s1.Length()));
    rt::PushChars(tail.first, tail.count);
    WriteTopTemp();
    rt::Writeln(&rt::standardOutput);
  }

  s1.Store(kQuickFox, 19);
  s2.Store(kLazyDog, 13);

  // s1 + " jumps over " + s2: the right operand first.
  rt::BeginWriteText(&rt::standardOutput);
  rt::PushChars(s2.places, s2.Length());
  rt::PushTempWord(0);
  rt::PushTempWord(rt::TempGroup("ver "));
  rt::PushTempWord(rt::TempGroup("ps o"));
  rt::PushTempWord(rt::TempGroup(" jum"));
  rt::PushTempWord(rt::MakeStringDescriptor(12));
  rt::PushChars(s1.places, s1.Length());
  rt::ConcatTemps();
  rt::ConcatTemps();
  rt::WriteString(&rt::standardOutput, 44, 44, rt::TopTemp().Characters());
  rt::DropTemp();
  rt::Writeln(&rt::standardOutput);

  // s1[5..6] := "sl"; s2[5..6] := "do".
  rt::PushTempWord(rt::TempGroup("sl"));
  rt::PushTempWord(rt::MakeStringDescriptor(2));
  rt::PadWithBlanks(rt::PopToString(s1.places + 4, 2));
  rt::PushTempWord(rt::TempGroup("do"));
  rt::PushTempWord(rt::MakeStringDescriptor(2));
  rt::PadWithBlanks(rt::PopToString(s2.places + 4, 2));

  rt::BeginWriteText(&rt::standardOutput);
  rt::WriteString(&rt::standardOutput, static_cast<int32_t>(s1.Length()), static_cast<int32_t>(s1.Length()),
                  s1.places);
  rt::WriteString(&rt::standardOutput, 11, 11, kLaughsAt);
  rt::WriteString(&rt::standardOutput, static_cast<int32_t>(s2.Length()), static_cast<int32_t>(s2.Length()),
                  s2.places);
  rt::Writeln(&rt::standardOutput);
  RT_LEAVE(frame);
}

const rt::ProgramImage kImage{MainBody, ModuleCheckEntry, kModuleInitTable,
                              kModuleInitTable + sizeof kModuleInitTable / sizeof kModuleInitTable[0]};

}  // namespace

}  // namespace textplay1

RT_PROGRAM_MAIN(textplay1::kImage)
