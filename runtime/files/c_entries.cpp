// The C entry points of files (kzrt/kzrt.h).
#include "exceptions/exception_codes.h"
#include "files/c_file.h"
#include "files/file_lifecycle.h"
#include "files/file_list.h"
#include "kzrt/kzrt.h"
#include "memory/heap.h"
#include "strings/new_string.h"

namespace rt {
namespace {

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

void kz_release_files(const void* lowest, const void* highest) { rt::ReleaseFilesInRange(lowest, highest); }

}  // extern "C"
