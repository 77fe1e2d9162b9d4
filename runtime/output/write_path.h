// Characters into a file record.
#pragma once

#include <cstdint>

#include "files/file_record.h"
#include "files/flush.h"

namespace rt {

// Receives the characters of a procedure-target record.
using OutputProcedure = void (*)(uint8_t character, FileRecord* file);
extern OutputProcedure outputProcedure;

// Where a record's characters go.  Opening a record or diverting it (into a
// string, to a procedure, or a refused statement's items) sets the flags
// that choose its target; OutputTargetOf is the one reading of them, and
// every write goes through the procedure of the target it names.
enum class OutputTarget : uint8_t {
  kBuffer,     // the buffer, flushed to the handle whenever it becomes full
  kString,     // a character area: what does not fit is dropped (endOfLine)
  kProcedure,  // outputProcedure, one character at a time
  kEcho,       // each character to handle 2 at once, then into the buffer
};

inline constexpr uint16_t kTargetFlags = kFlagStringTarget | kFlagEcho | kFlagProcedureTarget;

[[gnu::always_inline]] inline OutputTarget OutputTargetOf(const FileRecord* file) {
  uint16_t special = file->flags & kTargetFlags;
  if (special == 0) return OutputTarget::kBuffer;
  if (special & kFlagStringTarget) return OutputTarget::kString;
  if (special & kFlagProcedureTarget) return OutputTarget::kProcedure;
  return OutputTarget::kEcho;
}

// PutChar for the targets other than the buffer.
void PutCharSpecial(FileRecord* file, uint8_t character);

// Puts one character: the common case is a store, an increment and a
// decrement, with a flush when the buffer becomes full.
[[gnu::always_inline]] inline void PutChar(FileRecord* file, uint8_t character) {
  if (OutputTargetOf(file) == OutputTarget::kBuffer) {
    PutBuffered(file, character);
    return;
  }
  PutCharSpecial(file, character);
}

// The place of a run of `count` characters (1 or more) that goes in whole,
// the record advanced past it, or null when it does not: a string target
// without the room, a buffer that the run would fill (it is flushed when
// full), an echo or procedure target.  The caller then writes the run with
// WriteBytes.
[[gnu::always_inline]] inline uint8_t* RunPlace(FileRecord* file, uint32_t count) {
  auto room = static_cast<uint32_t>(file->remaining);
  OutputTarget target = OutputTargetOf(file);
  bool fits = target == OutputTarget::kBuffer ? room > count : target == OutputTarget::kString && room >= count;
  if (fits) [[likely]] {
    uint8_t* at = file->cursor;
    file->cursor = at + count;
    file->remaining = static_cast<int32_t>(room - count);
    return at;
  }
  return nullptr;
}

// PutChar `count` times; nothing when count <= 0.
void WriteRepeated(FileRecord* file, int32_t count, uint8_t character);

// PutChar for each of the `count` bytes at `bytes`.
void WriteBytes(FileRecord* file, uint32_t count, const void* bytes);

}  // namespace rt
