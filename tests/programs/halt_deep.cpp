// halt_deep: a procedure just below the main body writes into a file variable
// of its own frame (on a duplicate of the standard output, buffered), then
// calls down several levels, each with a large frame, and the deepest calls
// Halt(4).  The file must be flushed and closed from its own record.

#include <cstring>

#include "files/file_lifecycle.h"
#include "files/file_list.h"
#include "files/os_file_interface.h"
#include "frames/frames.h"
#include "output/write_path.h"
#include "output/write_statements.h"
#include "strings/new_string.h"
#include "strings/string_layouts.h"
#include "support/test_program.h"

namespace {

volatile int32_t haltCode = 4;

void Line(rt::FileRecord* file, const char* text) {
  auto length = static_cast<int32_t>(std::strlen(text));
  rt::BeginWriteText(file);
  rt::WriteString(file, length, length, text);
  rt::Writeln(file);
}

RT_PROCEDURE void Deep(int32_t depth) {
  RT_ENTER(frame, rt::kStandardMarker);
  volatile uint8_t scratch[2048];
  for (uint8_t& byte : const_cast<uint8_t(&)[2048]>(scratch)) byte = 0xEE;
  if (depth > 0)
    Deep(depth - 1);
  else if (haltCode != 0)
    rt::Halt(haltCode);
  (void)scratch[0];
  RT_LEAVE(frame);
}

RT_PROCEDURE void WithLocalFile() {
  RT_ENTER(frame, rt::kStandardMarker);
  rt::FileRecord local;
  rt::InitFileRecord(rt::kFileText, &local);
  local.mode = rt::kModeWrite;
  rt::DuplicateHandle(1, &local.handle);
  rt::AllocateFileBuffer(&local);
  local.cursor = local.buffer;
  local.remaining = static_cast<int32_t>(local.bufferSize);
  local.endOfLine = 1;
  uint8_t* name = nullptr;
  rt::NewHeapString(&name, 5, 0);
  rt::StoreBoundedString(name, 5, "local", 5);
  local.name = name;
  rt::SetDeviceFlag(&local);
  Line(&local, "first line of the local file");
  Line(&local, "second line of the local file");
  rt::BeginWriteText(&local);
  rt::WriteString(&local, 11, 11, "unfinished ");
  rt::EndWrite(&local);
  Deep(8);
  RT_LEAVE(frame);
}

RT_PROCEDURE void MainBody() {
  RT_ENTER(frame, rt::kStandardMarker);
  Line(&rt::standardOutput, "standard output");
  WithLocalFile();
  RT_LEAVE(frame);
}

}  // namespace

KZRT_TEST_PROGRAM(MainBody)
