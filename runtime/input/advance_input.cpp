#include "input/advance_input.h"

#include "input/refill_input.h"

namespace rt {

namespace {

constexpr uint8_t kCR = 0x0D;
constexpr uint8_t kLF = 0x0A;
constexpr uint8_t kFF = 0x0C;
constexpr uint8_t kCtrlZ = 0x1A;
constexpr uint8_t kBlank = ' ';

void DeliverLineEnd(FileRecord* file) {
  file->current = kBlank;
  file->endOfLine = 1;
  file->getPending = 0;
}

void ReachEndOfFile(FileRecord* file) {
  file->current = kBlank;
  file->eofPending = 0;
  file->atEof = 1;
  file->getPending = 0;
}

// The data has ended: a line that is still open gets its line end now and
// the end of file comes at the next advance.
void EndOfData(FileRecord* file) {
  if (file->endOfLine) return ReachEndOfFile(file);
  file->eofPending = 1;
  DeliverLineEnd(file);
}

void AdvanceText(FileRecord* file) {
  for (;;) {
    if (file->eofPending) return ReachEndOfFile(file);
    if (--file->remaining <= 0) {
      if (file->flags & kFlagStringTarget) {
        // A string source is never refilled: its end is the end of the data.
        file->remaining = 1;
        if (file->endOfLine) return ReachEndOfFile(file);
        return DeliverLineEnd(file);
      }
      if (RefillInput(file) == 0) return EndOfData(file);
    }
    uint8_t byte = *file->cursor++;
    if (byte == kCtrlZ) return EndOfData(file);  // the rest is ignored
    file->current = byte;
    file->getPending = 0;
    if (byte == kLF || byte == kFF) {
      // Only the one LF (or FF) right after a CR line end belongs to it;
      // every further one ends a line of its own.
      bool secondHalfOfCRLF = file->endOfLine && file->lastLineEnd == kCR;
      file->lastLineEnd = kLF;
      if (secondHalfOfCRLF) continue;
      return DeliverLineEnd(file);
    }
    file->endOfLine = 0;
    if (byte == kCR) {
      file->lastLineEnd = kCR;
      DeliverLineEnd(file);
    }
    return;
  }
}

void AdvanceComponent(FileRecord* file) {
  auto size = static_cast<int32_t>(file->elementSize);
  file->cursor += size;
  file->remaining -= size;
  if (file->remaining < size && RefillComponents(file) < size) file->atEof = 1;
  file->getPending = 0;
}

}  // namespace

void AdvanceInput(FileRecord* file) {
  if (file->atEof) {
    file->getPending = 0;
    return;
  }
  if (file->kind == kFileText)
    AdvanceText(file);
  else
    AdvanceComponent(file);
}

}  // namespace rt
