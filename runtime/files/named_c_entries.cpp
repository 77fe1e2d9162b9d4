// The C entry points of named files and of reading items (kzrt/kzrt.h).
#include "files/named_files.h"
#include "files/read_line.h"
#include "files/read_numbers.h"
#include "kzrt/kzrt.h"
#include "output/c_file.h"
#include "strings/c_lengths.h"
#include "strings/heap_string.h"

namespace rt {
namespace {

static_assert(KZ_FILE_NAME_CAPACITY == kFileNameCapacity);
static_assert(KZ_OPEN_READ == kOpenRead && KZ_OPEN_WRITE == kOpenWrite && KZ_OPEN_APPEND == kOpenAppend);

}  // namespace
}  // namespace rt

extern "C" {

void kz_open_named_file(kz_file* file, uint32_t how, int32_t length, const void* name) {
  rt::OpenNamedFile(rt::FileOf(file), how, length, static_cast<const uint8_t*>(name));
}
void kz_delete_named_file(int32_t length, const void* name) {
  rt::DeleteFileByName(length, static_cast<const uint8_t*>(name));
}
void kz_rename_named_file(int32_t old_length, const void* old_name, int32_t new_length, const void* new_name) {
  rt::RenameFileByName(old_length, static_cast<const uint8_t*>(old_name), new_length,
                       static_cast<const uint8_t*>(new_name));
}

int32_t kz_read_integer(kz_file* file) { return rt::ReadInteger(rt::FileOf(file)); }
double kz_read_real(kz_file* file) { return rt::ReadReal(rt::FileOf(file)); }
uint8_t kz_read_char(kz_file* file) { return rt::ReadCharacter(rt::FileOf(file)); }
void kz_read_line(kz_file* file, uint8_t* places, uint32_t capacity) {
  // A negative capacity (rt::RefusedLength): nothing is read or stored.
  if (rt::RefusedLength(capacity, __builtin_frame_address(0))) return;
  rt::ReadLine(rt::FileOf(file), places, capacity);
}
void kz_read_line_heap(kz_file* file, uint8_t* first) {
  rt::ReadLine(rt::FileOf(file), first, rt::HeapStringCapacity(first));
}
void kz_readln(kz_file* file) { rt::SkipLine(rt::FileOf(file)); }

}  // extern "C"
