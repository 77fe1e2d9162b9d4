// The buffered write path.  Output leaves the process only in Flush
// (files/flush.h).

#include "output/write_path.h"

#include <cstring>

#include "files/os_file_interface.h"

namespace rt {

namespace {
void DiscardCharacter(uint8_t, FileRecord*) {}
}  // namespace

OutputProcedure outputProcedure = DiscardCharacter;

[[gnu::noinline]] void PutCharSpecial(FileRecord* file, uint8_t character) {
  if (file->flags & kFlagStringTarget) {
    if (file->remaining == 0) {
      file->endOfLine = 1;  // overflow: the character is dropped
      return;
    }
    --file->remaining;
    *file->cursor++ = character;
    return;
  }
  if (file->flags & kFlagProcedureTarget) {
    outputProcedure(character, file);
    return;
  }
  OsWrite(1, &character, 2);  // echo
  *file->cursor++ = character;
  if (--file->remaining == 0) Flush(file);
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
  auto* at = static_cast<const uint8_t*>(bytes);
  if (file->flags & (kFlagStringTarget | kFlagEcho | kFlagProcedureTarget)) {
    if (file->flags == kFlagStringTarget) {
      // What fits goes in at once; the rest is dropped, as PutChar drops it.
      uint32_t room = static_cast<uint32_t>(file->remaining);
      uint32_t run = count < room ? count : room;
      if (run > 0) {
        std::memcpy(file->cursor, at, run);
        file->cursor += run;
        file->remaining -= static_cast<int32_t>(run);
      }
      if (run < count) file->endOfLine = 1;
      return;
    }
    for (; count > 0; --count) PutCharSpecial(file, *at++);
    return;
  }
  // Whole runs into the buffer; the same bytes and flushes as one PutChar
  // per byte.
  while (count > 0) {
    uint32_t room = static_cast<uint32_t>(file->remaining);
    uint32_t run = count < room ? count : room;
    std::memcpy(file->cursor, at, run);
    file->cursor += run;
    file->remaining -= static_cast<int32_t>(run);
    at += run;
    count -= run;
    if (file->remaining == 0) Flush(file);
  }
}

}  // namespace rt
