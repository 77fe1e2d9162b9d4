// The buffered write path.  Output leaves the process only in Flush.

#include "output/write_path.h"

#include <cstring>

#include "output/console.h"
#include "output/file_error.h"
#include "platform/os_services.h"

namespace rt {

namespace {
void DiscardCharacter(uint8_t, FileRecord*) {}
}  // namespace

FileRecord standardOutput;
OutputProcedure outputProcedure = DiscardCharacter;

int32_t OsWrite(uint32_t count, const void* bytes, int32_t handle) {
  uint32_t written = 0;
  if (DosWrite(handle, bytes, count, &written) != NO_ERROR) return -1;
  return static_cast<int32_t>(written);
}

namespace {

// Empties the buffer and hands its bytes to the handle; true when they were
// all written.  The record is empty before anything can be raised, so a
// raise that does not return leaves it whole.
bool WriteOutBuffer(FileRecord* file) {
  uint32_t used = file->bufferSize - static_cast<uint32_t>(file->remaining);
  file->cursor = file->buffer;
  file->remaining = static_cast<int32_t>(file->bufferSize);
  if (used == 0) return true;
  int32_t written = OsWrite(used, file->buffer, file->handle);
  if (written > 0) file->bufferOffset += static_cast<uint32_t>(written);
  return written == static_cast<int32_t>(used);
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

namespace {

// The buffer's procedure: whole runs into the buffer, flushed whenever it
// becomes full; the same bytes and flushes as one character at a time.
[[gnu::always_inline]] inline void PutIntoBuffer(FileRecord* file, uint32_t count, const uint8_t* bytes) {
  while (count > 0) {
    uint32_t room = static_cast<uint32_t>(file->remaining);
    uint32_t run = count < room ? count : room;
    std::memcpy(file->cursor, bytes, run);
    file->cursor += run;
    file->remaining -= static_cast<int32_t>(run);
    bytes += run;
    count -= run;
    if (file->remaining == 0) Flush(file);
  }
}

// A string's procedure: what fits goes in, the rest is dropped and
// endOfLine tells the statement's end so.  A string target is never flushed.
[[gnu::always_inline]] inline void PutIntoString(FileRecord* file, uint32_t count, const uint8_t* bytes) {
  uint32_t room = static_cast<uint32_t>(file->remaining);
  uint32_t run = count < room ? count : room;
  if (run > 0) {
    std::memcpy(file->cursor, bytes, run);
    file->cursor += run;
    file->remaining -= static_cast<int32_t>(run);
  }
  if (run < count) file->endOfLine = 1;
}

void PutToProcedure(FileRecord* file, uint32_t count, const uint8_t* bytes) {
  for (; count > 0; --count) outputProcedure(*bytes++, file);
}

// Echo: each character goes to handle 2 (whatever becomes of it) before it
// goes into the buffer.
void PutWithEcho(FileRecord* file, uint32_t count, const uint8_t* bytes) {
  for (; count > 0; --count, ++bytes) {
    OsWrite(1, bytes, 2);
    PutIntoBuffer(file, 1, bytes);
  }
}

// `count` characters through the procedure of the record's target.
[[gnu::always_inline]] inline void PutThroughTarget(FileRecord* file, uint32_t count, const uint8_t* bytes) {
  switch (OutputTargetOf(file)) {
    case OutputTarget::kBuffer:
      return PutIntoBuffer(file, count, bytes);
    case OutputTarget::kString:
      return PutIntoString(file, count, bytes);
    case OutputTarget::kProcedure:
      return PutToProcedure(file, count, bytes);
    case OutputTarget::kEcho:
      return PutWithEcho(file, count, bytes);
  }
}

}  // namespace

[[gnu::noinline]] void PutCharSpecial(FileRecord* file, uint8_t character) {
  PutThroughTarget(file, 1, &character);
}

void WriteRepeated(FileRecord* file, int32_t count, uint8_t character) {
  // In runs of a small block of the character: a wide field costs a few
  // copies instead of one PutChar per position, with the same flushes.
  uint8_t block[64];
  uint32_t left = count > 0 ? static_cast<uint32_t>(count) : 0;
  uint32_t filled = left < sizeof block ? left : sizeof block;
  std::memset(block, character, filled);
  while (left > 0) {
    uint32_t run = left < filled ? left : filled;
    WriteBytes(file, run, block);
    left -= run;
  }
}

void WriteBytes(FileRecord* file, uint32_t count, const void* bytes) {
  PutThroughTarget(file, count, static_cast<const uint8_t*>(bytes));
}

}  // namespace rt
