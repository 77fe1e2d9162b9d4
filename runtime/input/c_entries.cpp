// The C entry points of input (kzrt/kzrt.h).
#include <cstddef>

#include "files/c_file.h"
#include "input/accumulate_digit.h"
#include "input/buffer_variable.h"
#include "input/eof_eoln.h"
#include "input/get_put.h"
#include "input/read_chars.h"
#include "input/read_line.h"
#include "input/read_numbers.h"
#include "input/string_source.h"
#include "kzrt/kzrt.h"
#include "strings/c_lengths.h"
#include "strings/heap_string.h"

namespace rt {
namespace {

// kz_read_chars casts its destination to CharDestination*, so size and field offsets must match.
static_assert(sizeof(kz_char_destination) == sizeof(CharDestination));
static_assert(offsetof(kz_char_destination, address) == offsetof(CharDestination, address));
static_assert(offsetof(kz_char_destination, count) == offsetof(CharDestination, count));

}  // namespace
}  // namespace rt

extern "C" {

void kz_get(kz_file* file) { rt::Get(rt::FileOf(file)); }
void kz_put(kz_file* file) { rt::Put(rt::FileOf(file)); }
bool kz_eof(kz_file* file) { return rt::Eof(rt::FileOf(file)); }
bool kz_eoln(kz_file* file) { return rt::Eoln(rt::FileOf(file)); }
// The address is null when the input check fails. For a file that is not text it is the cursor
// itself, so an address kept across an advance no longer designates the current component.
uint8_t* kz_buffer_variable(kz_file* file) { return rt::BufferVariable(rt::FileOf(file)); }
void kz_read_chars(kz_file* file, kz_char_destination* destination) {
  rt::ReadChars(rt::FileOf(file), reinterpret_cast<rt::CharDestination*>(destination));
}
void kz_begin_read_str(kz_file* file, uint32_t length, const uint8_t* characters) {
  // A negative length (rt::RefusedLength): the record reads the empty string.
  if (rt::RefusedLength(length, __builtin_frame_address(0))) length = 0;
  // Runs even after a refused length, now 0, so later reads meet an empty source and not the
  // record's former state.
  rt::BeginReadStr(rt::FileOf(file), length, characters);
}
// True means overflow, not success, and digit is a character code. With *value at 214748364, '7'
// stores 2147483647 and returns false; '8' returns true and leaves *value alone.
bool kz_accumulate_digit(uint8_t digit, int32_t* value) { return rt::AccumulateDigit(digit, value); }

int32_t kz_read_integer(kz_file* file) { return rt::ReadInteger(rt::FileOf(file)); }
double kz_read_real(kz_file* file) { return rt::ReadReal(rt::FileOf(file)); }
uint8_t kz_read_char(kz_file* file) { return rt::ReadCharacter(rt::FileOf(file)); }
void kz_read_line(kz_file* file, uint8_t* places, uint32_t capacity) {
  // A negative capacity (rt::RefusedLength): nothing is read or stored.
  if (rt::RefusedLength(capacity, __builtin_frame_address(0))) return;
  rt::ReadLine(rt::FileOf(file), places, capacity);
}
// Takes no capacity from the caller: it is derived from the string through its first character, so
// first must point to a heap string's characters and not to an arbitrary buffer.
void kz_read_line_heap(kz_file* file, uint8_t* first) {
  rt::ReadLine(rt::FileOf(file), first, rt::HeapStringCapacity(first));
}
void kz_readln(kz_file* file) { rt::SkipLine(rt::FileOf(file)); }

}  // extern "C"
