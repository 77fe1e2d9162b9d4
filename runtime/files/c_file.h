// The file record as the C interface shows it (kz_file): the same layout as
// FileRecord, field for field.
#pragma once

#include <cstddef>

#include "files/file_record.h"
#include "kzrt/kzrt.h"

namespace rt {

#define RT_SAME_FIELD(c, cpp) static_assert(offsetof(kz_file, c) == offsetof(FileRecord, cpp));
RT_SAME_FIELD(kind, kind)
RT_SAME_FIELD(mode, mode)
RT_SAME_FIELD(flags, flags)
RT_SAME_FIELD(element_size, elementSize)
RT_SAME_FIELD(handle, handle)
RT_SAME_FIELD(at_eof, atEof)
RT_SAME_FIELD(end_of_line, endOfLine)
RT_SAME_FIELD(eof_pending, eofPending)
RT_SAME_FIELD(get_pending, getPending)
RT_SAME_FIELD(buffer_size, bufferSize)
RT_SAME_FIELD(buffer_fill, bufferFill)
RT_SAME_FIELD(remaining, remaining)
RT_SAME_FIELD(name, name)
RT_SAME_FIELD(buffer, buffer)
RT_SAME_FIELD(cursor, cursor)
RT_SAME_FIELD(buffer_offset, bufferOffset)
RT_SAME_FIELD(last_error, lastError)
RT_SAME_FIELD(current, current)
RT_SAME_FIELD(last_line_end, lastLineEnd)
#undef RT_SAME_FIELD
static_assert(sizeof(kz_file) == sizeof(FileRecord));

[[gnu::always_inline]] inline FileRecord* FileOf(kz_file* file) {
  return reinterpret_cast<FileRecord*>(file);
}

}  // namespace rt
