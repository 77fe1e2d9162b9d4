// close_failure: writes a line to the standard output and leaves bytes in a
// listed file whose handle cannot be written, then ends normally: closing
// that file at termination fails.

#include "files/file_lifecycle.h"
#include "files/file_list.h"
#include "frames/frames.h"
#include "output/write_path.h"
#include "output/write_statements.h"
#include "strings/new_string.h"
#include "strings/string_layouts.h"
#include "support/test_program.h"

namespace {

rt::FileRecord broken;

RT_PROCEDURE void MainBody() {
  RT_ENTER(frame, rt::kStandardMarker);
  rt::BeginWriteText(&rt::standardOutput);
  rt::WriteString(&rt::standardOutput, 2, 2, "ok");
  rt::Writeln(&rt::standardOutput);
  rt::InitFileRecord(rt::kFileText, &broken);
  broken.mode = rt::kModeWrite;
  broken.handle = 999;  // not open
  rt::AllocateFileBuffer(&broken);
  broken.cursor = broken.buffer;
  broken.remaining = static_cast<int32_t>(broken.bufferSize);
  uint8_t* name = nullptr;
  rt::NewHeapString(&name, 6, 0);
  rt::StoreBoundedString(name, 6, "broken", 6);
  broken.name = name;
  rt::BeginWriteText(&broken);
  rt::WriteString(&broken, 3, 3, "xyz");
  rt::EndWrite(&broken);
  rt::ExitCode = 5;
  RT_LEAVE(frame);
}

}  // namespace

KZRT_TEST_PROGRAM(MainBody)
