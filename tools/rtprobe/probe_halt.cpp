// rtprobe halt CODE DEPTH: writes `partial` without a line end, calls
// compiled procedures DEPTH deep and halts with CODE from the innermost;
// termination completes the line.

#include "files/file_lifecycle.h"
#include "frames/frames.h"
#include "output/write_statements.h"
#include "probe_commands.h"
#include "startup/program_entry.h"

namespace probe {

namespace {

RT_PROCEDURE void HaltFromDepth(int32_t code, int32_t depth) {
  RT_ENTER(frame, rt::kStandardMarker);
  if (depth > 1) HaltFromDepth(code, depth - 1);
  if (depth >= 1) rt::Halt(code);
  RT_LEAVE(frame);
}

}  // namespace

void RunHalt(int argc, char** argv) {
  if (argc != 3) return Usage("rtprobe halt CODE DEPTH");
  rt::BeginWriteText(&rt::standardOutput);
  rt::WriteString(&rt::standardOutput, 7, 7, "partial");
  rt::EndWrite(&rt::standardOutput);
  int32_t code, depth;
  if (!NumberArgument(argv[1], &code) || !NumberArgument(argv[2], &depth)) return;
  HaltFromDepth(code, depth < 1 ? 1 : depth);
}

}  // namespace probe
