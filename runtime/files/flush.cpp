#include "files/flush.h"

#include "files/console.h"
#include "files/file_error.h"
#include "files/os_file_interface.h"

namespace rt {

namespace {

// Empties the buffer and hands its bytes to the handle; true when they were
// all written.  The record is empty before anything can be raised, so a
// raise that does not return leaves it whole.
bool WriteOutBuffer(FileRecord* file) {
  uint32_t used = file->bufferSize - static_cast<uint32_t>(file->remaining);
  file->cursor = file->buffer;
  file->remaining = static_cast<int32_t>(file->bufferSize);
  if (used == 0) return true;
  uint32_t written = 0;
  if (OsWrite(used, file->buffer, file->handle, &written) != NO_ERROR) return false;
  file->bufferOffset += written;
  return written == used;
}

}  // namespace

// A failed or short write is raised on every handle but the console, whose
// lost bytes are only remembered for the exit code.
[[gnu::noinline]] void Flush(FileRecord* file) {
  if (WriteOutBuffer(file) || (file->flags & kFlagQuietFailures)) return;
  if ((file->flags & kFlagCharDevice) && IsConsole(file->handle)) {
    consoleOutputLost = true;
    return;
  }
  RaiseFileError(file, 0, ExcepNoQualifier, ExcepOSFailure);
}

}  // namespace rt
