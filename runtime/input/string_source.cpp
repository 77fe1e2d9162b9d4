#include "input/string_source.h"

#include <cstring>

namespace rt {

namespace {
// remaining counts the characters plus one and is a signed 32-bit number.
constexpr uint32_t kLongestSource = 0x7FFFFFFE;
}  // namespace

void BeginReadStr(FileRecord* file, uint32_t length, const uint8_t* characters) {
  if (length > kLongestSource) length = kLongestSource;
  std::memset(file, 0, sizeof *file);
  file->kind = kFileText;
  file->mode = kModeRead;
  file->flags = kFlagStringTarget;
  file->elementSize = 1;
  file->handle = -1;
  file->endOfLine = 1;
  file->getPending = 1;
  file->bufferSize = length;
  file->remaining = static_cast<int32_t>(length + 1);
  file->cursor = const_cast<uint8_t*>(characters);
  file->current = ' ';
}

}  // namespace rt
