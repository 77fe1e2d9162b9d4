// The C entry points of files and input (kzrt/kzrt.h).
#include <cstddef>

#include "files/accumulate_digit.h"
#include "files/buffer_variable.h"
#include "files/eof_eoln.h"
#include "files/file_lifecycle.h"
#include "files/get_put.h"
#include "files/read_chars.h"
#include "files/string_source.h"
#include "kzrt/kzrt.h"
#include "output/c_file.h"

namespace rt {
namespace {

// kz_read_chars casts the C caller's struct to CharDestination, so size and field offsets must
// agree; a mismatch stops the build here.
static_assert(sizeof(kz_char_destination) == sizeof(CharDestination));
static_assert(offsetof(kz_char_destination, address) == offsetof(CharDestination, address));
static_assert(offsetof(kz_char_destination, count) == offsetof(CharDestination, count));

}  // namespace
}  // namespace rt

extern "C" {

// Takes no file because it opens the runtime's own standardOutput; a bit in RuntimeFlags makes
// later calls do nothing.
void kz_open_standard_output_once() { rt::OpenStandardOutputOnce(); }
void kz_open_standard_file(bool output, kz_file* file) { rt::OpenStandardFile(output, rt::FileOf(file)); }
// The record stays listed and keeps its buffer; a second call returns at once because the handle
// is then -1.
void kz_close_file(kz_file* file) { rt::CloseFile(rt::FileOf(file)); }

void kz_get(kz_file* file) { rt::Get(rt::FileOf(file)); }
void kz_put(kz_file* file) { rt::Put(rt::FileOf(file)); }
// May read input, since a pending advance is completed before the test.
bool kz_eof(kz_file* file) { return rt::Eof(rt::FileOf(file)); }
bool kz_eoln(kz_file* file) { return rt::Eoln(rt::FileOf(file)); }
// Null when the record fails its check, so the result needs a test before use.
uint8_t* kz_buffer_variable(kz_file* file) { return rt::BufferVariable(rt::FileOf(file)); }
void kz_read_chars(kz_file* file, kz_char_destination* destination) {
  rt::ReadChars(rt::FileOf(file), reinterpret_cast<rt::CharDestination*>(destination));
}
void kz_begin_read_str(kz_file* file, uint32_t length, const uint8_t* characters) {
  rt::BeginReadStr(rt::FileOf(file), length, characters);
}
// True reports overflow, not success.
bool kz_accumulate_digit(uint8_t digit, int32_t* value) { return rt::AccumulateDigit(digit, value); }

}  // extern "C"
