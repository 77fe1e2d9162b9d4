// The string statements of the in-process benchmarks as a whole program,
// timed against its peers (bench/fpc/string_programs.pas,
// string_programs_std.cpp) by bench/string_programs.sh:
//   string_programs_rt integers FILE [all|inputs]
//     the 1,000,000 varied integers in FILE (string_programs_inputs.h), each
//     written into a BoundedString<16>: BeginWriteStr, WriteInteger(x, 0),
//     EndWriteStr
//   string_programs_rt concat [all|inputs]
//     1,000,000 times s1 + ' jumps over ' + s2 into a BoundedString<80>, as
//     compiled code does it on the temporary stack
// Without a last argument it writes a check line (the total length and a
// mix of the last characters); with "all" every result on a line of its
// own; with "inputs" it only reads the inputs.

#include <cstring>

#include "bench_inputs.h"
#include "string_programs_inputs.h"
#include "files/file_lifecycle.h"
#include "frames/frames.h"
#include "startup/argument_table.h"
#include "startup/modules.h"
#include "startup/program_entry.h"
#include "output/integer_output.h"
#include "output/write_statements.h"
#include "string_statements.h"
#include "strings/string_layouts.h"

namespace {

uint32_t moduleInitFlag = rt::kModuleNotInitialized;
int32_t values[bench::kValueCount];

bool ModuleInitHook() {
  if (!rt::TakeModuleInitFlag(&moduleInitFlag)) return false;
  rt::OpenStandardOutputOnce();
  return true;
}

bool Argument(int32_t k, const char* text) {
  if (k >= rt::argumentTable.argumentCount) return *text == 0;
  const rt::ArgumentEntry& entry = rt::argumentTable.entries[k];
  return static_cast<size_t>(entry.length) == std::strlen(text) &&
         std::memcmp(entry.start, text, static_cast<size_t>(entry.length)) == 0;
}

struct Check {
  uint32_t total = 0, mix = 0;
  void Add(const uint8_t* characters, uint32_t length) {
    total += length;
    mix = mix * 31 + characters[length - 1];
  }
};

void Line(const uint8_t* characters, uint32_t length) {
  rt::BeginWriteText(&rt::standardOutput);
  rt::WriteString(&rt::standardOutput, static_cast<int32_t>(length), static_cast<int32_t>(length), characters);
  rt::Writeln(&rt::standardOutput);
}

void Numbers(int32_t first, int32_t second) {
  rt::BeginWriteText(&rt::standardOutput);
  rt::WriteInteger(&rt::standardOutput, 0, first);
  rt::WriteChar(&rt::standardOutput, 1, ' ');
  rt::WriteInteger(&rt::standardOutput, 0, second);
  rt::Writeln(&rt::standardOutput);
}

// Runs `statement` for k = 0 .. count - 1; it returns the result's
// characters and length, written out or checked.
template <class Statement>
RT_PROCEDURE void Run(bool all, size_t count, Statement statement) {
  RT_ENTER(frame, rt::kStandardMarker);
  Check check;
  for (size_t k = 0; k < count; ++k) {
    auto [characters, length] = statement(k);
    if (all)
      Line(characters, length);
    else
      check.Add(characters, length);
  }
  if (!all) Numbers(static_cast<int32_t>(check.total), static_cast<int32_t>(check.mix & 0x7FFFFFFF));
  RT_LEAVE(frame);
}

struct Result {
  const uint8_t* characters;
  uint32_t length;
};

void Integers(bool all) {
  rt::BoundedString<16> s;
  rt::FileRecord target;
  Run(all, bench::kValueCount, [&](size_t k) {
    s.SetLength(static_cast<uint32_t>(bench::WriteIntegerToString(&target, s.places, 16, values[k])));
    return Result{s.places, s.Length()};
  });
}

void Concatenations(bool all) {
  rt::BoundedString<20> s1;
  rt::BoundedString<20> s2;
  rt::BoundedString<80> r;
  s1.Store(bench::kQuickFox, 19);
  s2.Store(bench::kLazyDog, 13);
  Run(all, bench::kValueCount, [&](size_t) {
    bench::JumpsOver(s1, s2, r);
    return Result{r.places, r.Length()};
  });
}

RT_PROCEDURE void MainBody() {
  RT_ENTER(frame, rt::kStandardMarker);
  bool concat = Argument(1, "concat");
  int32_t modeAt = concat ? 2 : 3;
  bool inputs = Argument(modeAt, "inputs");
  bool all = Argument(modeAt, "all");
  if (Argument(1, "integers") && rt::argumentTable.argumentCount > 2) {
    // The path as a C string: the entry points into the command line.
    char path[256] = {};
    const rt::ArgumentEntry& entry = rt::argumentTable.entries[2];
    std::memcpy(path, entry.start, static_cast<size_t>(entry.length < 255 ? entry.length : 255));
    if (!bench::ReadIntegersFile(path, values, bench::kValueCount))
      Numbers(-1, 0);
    else if (inputs)
      Numbers(0, static_cast<int32_t>(bench::kValueCount));
    else
      Integers(all);
  } else if (concat) {
    if (inputs)
      Numbers(0, 2);
    else
      Concatenations(all);
  } else {
    static const uint8_t kUsage[] = "usage: string_programs_rt integers FILE [all|inputs] | concat [all|inputs]";
    Line(kUsage, sizeof kUsage - 1);
  }
  RT_LEAVE(frame);
}

const rt::ModuleInitHook kTable[] = {ModuleInitHook};
const rt::ProgramImage kImage{MainBody, nullptr, kTable, kTable + 1};

}  // namespace

RT_PROGRAM_MAIN(kImage)
