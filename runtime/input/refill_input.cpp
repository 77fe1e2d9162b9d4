#include "input/refill_input.h"

#include <cstring>

#include "files/file_error.h"
#include "files/os_file_interface.h"

namespace rt {

namespace {

// One read into the buffer from `offset` on; a failure is raised and,
// continued, reads nothing.
int32_t ReadInto(FileRecord* file, uint32_t offset) {
  uint32_t read = 0;
  if (OsRead(file->handle, file->buffer + offset, file->bufferSize - offset, &read) != NO_ERROR)
    RaiseFileError(file, 0, ExcepOSRead, ExcepOSFailure);
  return static_cast<int32_t>(read);
}

}  // namespace

// The buffer is marked empty before the read, so that a handler that takes
// the exception of a failed read leaves no stale bytes counted.
int32_t RefillInput(FileRecord* file) {
  file->bufferOffset += file->bufferFill;
  file->bufferFill = 0;
  file->remaining = 0;
  file->cursor = file->buffer;
  int32_t read = ReadInto(file, 0);
  file->bufferFill = static_cast<uint32_t>(read);
  file->remaining = read;
  return read;
}

int32_t RefillComponents(FileRecord* file) {
  uint32_t kept = file->remaining > 0 ? static_cast<uint32_t>(file->remaining) : 0;
  if (kept > file->bufferFill) kept = 0;
  file->bufferOffset += file->bufferFill - kept;
  std::memmove(file->buffer, file->cursor, kept);
  file->cursor = file->buffer;
  file->bufferFill = kept;
  file->remaining = static_cast<int32_t>(kept);
  uint32_t held = kept;
  while (held < file->elementSize && held < file->bufferSize) {
    int32_t read = ReadInto(file, held);
    if (read == 0) break;
    held += static_cast<uint32_t>(read);
    file->bufferFill = held;
    file->remaining = static_cast<int32_t>(held);
  }
  return static_cast<int32_t>(held);
}

}  // namespace rt
