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
