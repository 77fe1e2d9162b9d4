// rtprobe: a program built on the runtime that exposes runtime operations
// for black-box tests.
//
//   rtprobe split TEXT        the argument splitting applied to TEXT
//   rtprobe halt CODE DEPTH   Halt(CODE) from DEPTH nested procedures

#include <cstdint>

#include "lifecycle/argument_table.h"
#include "lifecycle/frames.h"
#include "lifecycle/program_entry.h"
#include "probe_output.h"

namespace {

int savedArgc;
char** savedArgv;

bool Equal(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

int32_t ParseNumber(const char* text) {
  bool negative = *text == '-';
  if (negative) ++text;
  int64_t value = 0;
  while (*text >= '0' && *text <= '9') value = value * 10 + (*text++ - '0');
  return static_cast<int32_t>(negative ? -value : value);
}

int32_t Length(const char* text) {
  int32_t n = 0;
  while (text[n]) ++n;
  return n;
}

void Split(const char* text) {
  rt::ArgumentTable table{nullptr, 1, {}};
  rt::SplitArguments(&table, text, Length(text));
  probe::PutText("count ");
  probe::PutNumber(table.argumentCount);
  probe::EndLine();
  for (int32_t k = 1; k < table.argumentCount; ++k) {
    probe::PutNumber(k);
    probe::PutText(" ");
    probe::PutNumber(table.entries[k].length);
    probe::PutText(" [");
    probe::PutBytes(table.entries[k].start, table.entries[k].length);
    probe::PutText("]");
    probe::EndLine();
  }
}

// Calls itself until `depth` procedures are active, then halts.
RT_PROCEDURE void HaltFromDepth(int32_t code, int32_t depth) {
  RT_ENTER(frame, rt::kStandardMarker);
  if (depth > 1) HaltFromDepth(code, depth - 1);
  if (depth >= 1) rt::Halt(code);
  RT_LEAVE(frame);
}

void Usage() {
  probe::PutText("usage: rtprobe split TEXT | halt CODE DEPTH");
  probe::EndLine();
  rt::ExitCode = 2;
}

RT_PROCEDURE void MainBody() {
  RT_ENTER(frame, rt::kStandardMarker);
  const char* command = savedArgc > 1 ? savedArgv[1] : "";
  if (Equal(command, "split") && savedArgc == 3)
    Split(savedArgv[2]);
  else if (Equal(command, "halt") && savedArgc == 4)
    HaltFromDepth(ParseNumber(savedArgv[2]), ParseNumber(savedArgv[3]) < 1 ? 1 : ParseNumber(savedArgv[3]));
  else
    Usage();
  RT_LEAVE(frame);
}

const rt::ProgramImage image{MainBody};

}  // namespace

int main(int argc, char** argv) {
  savedArgc = argc;
  savedArgv = argv;
  return rt::ProcessMain(argc, argv, image);
}
