// The C entry points of files and input (kzrt/kzrt.h).
#include <cstddef>

#include "files/accumulate_digit.h"
#include "files/buffer_variable.h"
#include "exceptions/exception_codes.h"
#include "files/eof_eoln.h"
#include "files/file_lifecycle.h"
#include "files/file_list.h"
#include "files/get_put.h"
#include "files/read_chars.h"
#include "files/string_source.h"
#include "kzrt/kzrt.h"
#include "memory/heap.h"
#include "output/c_file.h"
#include "strings/c_lengths.h"
#include "strings/new_string.h"

namespace rt {
namespace {

static_assert(sizeof(kz_char_destination) == sizeof(CharDestination));
static_assert(offsetof(kz_char_destination, address) == offsetof(CharDestination, address));
static_assert(offsetof(kz_char_destination, count) == offsetof(CharDestination, count));

// An open continued after the heap refused the record's buffer or its list
// node leaves the record closed, with that failure as its last error: every
// operation on it is then refused (ExcepIncorrectMode, ExcepUndefinedFile)
// instead of writing through no buffer, or into one that the end of the
// program, which closes only the listed records, would never flush.  An
// unlisted record gives back what it holds, since nothing else would.
void CloseUnlessWhole(FileRecord* file) {
  bool listed = IsFileListed(file);
  if (file->buffer != nullptr && listed) return;
  if (!listed) {
    if (file->buffer != nullptr) HeapFree(file->buffer, static_cast<int32_t>(file->bufferSize));
    if (file->name != nullptr) DisposeHeapString(file->name);
    file->buffer = nullptr;
    file->name = nullptr;
  }
  file->mode = kModeClosed;
  file->handle = -1;
  file->cursor = file->buffer;
  file->remaining = 0;
  file->lastError = ExcepAllocationFailure;
}

}  // namespace
}  // namespace rt

extern "C" {

void kz_open_standard_output_once() {
  rt::OpenStandardOutputOnce();
  rt::CloseUnlessWhole(rt::FileOf(kz_standard_output));
}
void kz_open_standard_file(bool output, kz_file* file) {
  rt::OpenStandardFile(output, rt::FileOf(file));
  rt::CloseUnlessWhole(rt::FileOf(file));
}
void kz_close_file(kz_file* file) { rt::CloseFile(rt::FileOf(file)); }

void kz_get(kz_file* file) { rt::Get(rt::FileOf(file)); }
void kz_put(kz_file* file) { rt::Put(rt::FileOf(file)); }
bool kz_eof(kz_file* file) { return rt::Eof(rt::FileOf(file)); }
bool kz_eoln(kz_file* file) { return rt::Eoln(rt::FileOf(file)); }
uint8_t* kz_buffer_variable(kz_file* file) { return rt::BufferVariable(rt::FileOf(file)); }
void kz_read_chars(kz_file* file, kz_char_destination* destination) {
  rt::ReadChars(rt::FileOf(file), reinterpret_cast<rt::CharDestination*>(destination));
}
void kz_begin_read_str(kz_file* file, uint32_t length, const uint8_t* characters) {
  // A negative length (rt::RefusedLength): the record reads the empty string.
  if (rt::RefusedLength(length, __builtin_frame_address(0))) length = 0;
  rt::BeginReadStr(rt::FileOf(file), length, characters);
}
bool kz_accumulate_digit(uint8_t digit, int32_t* value) { return rt::AccumulateDigit(digit, value); }

}  // extern "C"
