// Program textplay2: fixed-length character arrays beside bounded strings:
// padding on assignment, trimming, building a string from two parts,
// blank-padded equality and searching for a substring.

#include "files/file_lifecycle.h"
#include "frames/frames.h"
#include "output/integer_output.h"
#include "output/write_statements.h"
#include "startup/modules.h"
#include "startup/program_entry.h"
#include "strings/compiled_temps.h"
#include "strings/string_compare.h"
#include "strings/string_layouts.h"
#include "strings/string_search.h"
#include "strings/string_store.h"
#include "strings/string_temps.h"
#include "strings/temp_results.h"

namespace textplay2 {

namespace {

[[maybe_unused]] const uint8_t kModuleName[] = {9, 't', 'e', 'x', 't', 'p', 'l', 'a', 'y', '2'};
// The literal texts, back to back without length bytes.
const char kTexts[] = "One,two,three,four";
const char* const kOneTwo = kTexts;         // 8 characters
const char* const kThreeFour = kTexts + 8;  // 10

bool ModuleInitHook();

// The program's data: its ModuleInitTable, its moduleInitFlag, then the
// module variables.
const rt::ModuleInitHook kModuleInitTable[] = {ModuleInitHook};
uint32_t moduleInitFlag = rt::kModuleNotInitialized;
rt::BoundedString<20> s1;
rt::BoundedString<20> s2;
rt::CharArray<10> a;
rt::CharArray<10> b;

RT_PROCEDURE void ModuleCheckEntry(uint32_t) {}

bool ModuleInitHook() {
  if (!rt::TakeModuleInitFlag(&moduleInitFlag)) return false;
  rt::OpenStandardOutputOnce();
  return true;
}

RT_PROCEDURE void MainBody() {
  RT_ENTER(frame, rt::kStandardMarker);
  // a := "One,two,"; b := "three,four".
  rt::StringDestination to{a.characters, 10};
  rt::CopyChars(kOneTwo, 8, &to);
  rt::PadWithBlanks(to);
  to = {b.characters, 10};
  rt::CopyChars(kThreeFour, 10, &to);

  // s1 := a without its trailing blanks.
  rt::PushChars(a.characters, 10);
  rt::TrimRight();
  rt::EndBoundedStore(s1.places, 20, rt::PopToString(s1.places, 20));

  // s2 := s1 + b, built in place.
  to = {s2.places, 20};
  rt::CopyChars(s1.places, s1.Length(), &to);
  rt::CopyChars(b.characters, 10, &to);
  rt::EndBoundedStore(s2.places, 20, to);

  if (rt::EqualStrings(s1.places, s1.Length(), a.characters, 10)) {
    rt::BeginWriteText(&rt::standardOutput);
    rt::WriteString(&rt::standardOutput, static_cast<int32_t>(s2.Length()), 18, s2.places);
    rt::Writeln(&rt::standardOutput);
  }

  // The position of "ee" in s2.
  rt::BeginWriteText(&rt::standardOutput);
  rt::TempMark mark = rt::RecordTempPosition();
  rt::PushChars(s2.places, s2.Length());
  rt::PushTempWord(rt::TempGroup("ee"));
  rt::PushTempWord(rt::MakeStringDescriptor(2));
  uint32_t position = rt::IndexOf();
  rt::RestoreTempPosition(mark);
  rt::WriteInteger(&rt::standardOutput, 6, static_cast<int32_t>(position));
  rt::Writeln(&rt::standardOutput);
  RT_LEAVE(frame);
}

const rt::ProgramImage kImage{MainBody, ModuleCheckEntry, kModuleInitTable,
                              kModuleInitTable + sizeof kModuleInitTable / sizeof kModuleInitTable[0]};

}  // namespace

}  // namespace textplay2

RT_PROGRAM_MAIN(textplay2::kImage)
