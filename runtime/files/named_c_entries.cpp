// The C entry points of named files (kzrt/kzrt.h).
#include "files/c_file.h"
#include "files/named_files.h"
#include "kzrt/kzrt.h"

namespace rt {
namespace {

// The C header states these numbers a second time, and `how` is passed on unconverted, so the
// build stops when the two sets differ.
static_assert(KZ_FILE_NAME_CAPACITY == kFileNameCapacity);
static_assert(KZ_OPEN_READ == kOpenRead && KZ_OPEN_WRITE == kOpenWrite && KZ_OPEN_APPEND == kOpenAppend);

}  // namespace
}  // namespace rt

extern "C" {

void kz_open_named_file(kz_file* file, uint32_t how, int32_t length, const void* name) {
  rt::OpenNamedFile(rt::FileOf(file), how, length, static_cast<const uint8_t*>(name));
}
// The name is counted by its length and needs no NUL at its end; a NUL among the counted
// characters gets it refused.
void kz_delete_named_file(int32_t length, const void* name) {
  rt::DeleteFileByName(length, static_cast<const uint8_t*>(name));
}
void kz_rename_named_file(int32_t old_length, const void* old_name, int32_t new_length, const void* new_name) {
  rt::RenameFileByName(old_length, static_cast<const uint8_t*>(old_name), new_length,
                       static_cast<const uint8_t*>(new_name));
}

}  // extern "C"
