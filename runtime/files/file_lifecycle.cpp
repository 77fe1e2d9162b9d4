#include "files/file_lifecycle.h"

#include "exceptions/exception_codes.h"
#include "exceptions/runtime_flags.h"
#include "exceptions/termination.h"
#include "exceptions/unwind_hook.h"
#include "files/console.h"
#include "files/file_list.h"
#include "files/flush.h"
#include "files/os_file_interface.h"
#include "memory/heap.h"
#include "strings/heap_string.h"
#include "strings/new_string.h"
#include "strings/string_layouts.h"

namespace rt {

FileRecord standardOutput;
uint8_t stdRedirected;

namespace {

constexpr uint32_t kStandardNameCapacity = 14;
constexpr uint32_t kLocalNameCapacity = 254;

// The record whose release is under way in CloseAllFiles.  When its flush
// fails and the report ends the program, termination closes the files again:
// that record is then unlisted without a second attempt.
FileRecord* releasing;

// Set when the report ends the program: a file on which a failure was
// already reported is then closed without reporting another.
bool closingAfterReport;

void AssignName(uint8_t* first, const char* text, uint32_t length) {
  StoreBoundedString(first, kStandardNameCapacity, text, length);
}

// Deletes the file a record's name designates, when the name can be given
// to the system whole: never a cut name, nor one with a NUL inside.
void DeleteNamedFile(const uint8_t* name) {
  uint32_t length = HeapStringLength(name);
  for (uint32_t i = 0; i < length; ++i)
    if (name[i] == 0) return;
  if (length <= kLocalNameCapacity) {
    char local[kLocalNameCapacity + 1];
    __builtin_memcpy(local, name, length);
    local[length] = 0;
    DeleteFile(local);
    return;
  }
  // Longer than the local copy: a heap copy of the whole name.
  void* copy = nullptr;
  if (HeapAllocate(static_cast<int32_t>(length + 1), 0, &copy) == nullptr) return;
  __builtin_memcpy(copy, name, length);
  static_cast<char*>(copy)[length] = 0;
  DeleteFile(static_cast<char*>(copy));
  HeapFree(copy, static_cast<int32_t>(length + 1));
}

}  // namespace

void AllocateFileBuffer(FileRecord* file) {
  void* buffer = nullptr;
  HeapAllocate(static_cast<int32_t>(file->bufferSize), 0, &buffer);
  file->buffer = static_cast<uint8_t*>(buffer);
  SetUnwindHook(UnwindHookUser::FileRecords, ReleaseFilesInRange);
}

namespace {

// The device flag from the handle's type word.  The null device discards
// what it is given, so when it is written cannot be seen: it is flushed as
// a file is, in whole buffers.
uint16_t SetDeviceFlagFromType(FileRecord* file) {
  file->flags &= static_cast<uint16_t>(~kFlagCharDevice);
  uint16_t type;
  QueryHandleType(file->handle, &type);
  if ((type & kHandleCharDevice) && !(type & kHandleNullDevice)) file->flags |= kFlagCharDevice;
  return type;
}

}  // namespace

void SetDeviceFlag(FileRecord* file) { SetDeviceFlagFromType(file); }

void OpenStandardFile(bool output, FileRecord* file) {
  DiscardFile(file);
  InitFileRecord(kFileText, file);
  if (output) {
    file->mode = kModeWrite;
    file->handle = 1;
    file->atEof = 1;
  } else {
    file->mode = kModeRead;
    file->handle = 0;
    file->getPending = 1;
  }
  file->flags = kFlagStandard;
  file->endOfLine = 1;
  AllocateFileBuffer(file);
  file->cursor = file->buffer;
  uint8_t* name = nullptr;
  NewHeapString(&name, kStandardNameCapacity, 0);
  if (name != nullptr) {
    if (output)
      AssignName(name, "StandardOutput", 14);
    else
      AssignName(name, "StandardInput", 13);
  }
  file->name = name;
  file->remaining = output ? static_cast<int32_t>(file->bufferSize) : 1;
  // The null device is a character device: not a redirection.
  if (!(SetDeviceFlagFromType(file) & kHandleCharDevice)) stdRedirected = 1;
}

void OpenStandardOutputOnce() {
  if (RuntimeFlags & kStandardOutputOpened) return;
  RuntimeFlags |= kStandardOutputOpened;
  OpenStandardFile(true, &standardOutput);
}

bool StandardFilesRedirected() { return stdRedirected != 0; }

bool StandardHandlesAreConsole() { return IsConsole(0) && IsConsole(1) && IsConsole(2); }

void CloseFile(FileRecord* file) {
  if (file->handle == -1) return;
  // The failure of this file has been reported once: what it still cannot
  // write is dropped.
  bool quiet = closingAfterReport && file->lastError != 0;
  if (quiet) file->flags |= kFlagQuietFailures;
  // A record with a handle is never a string or procedure target: its last
  // line's end goes straight into the buffer.
  if (file->kind == kFileText && file->mode == kModeWrite && !file->endOfLine) {
    PutBuffered(file, '\r');
    PutBuffered(file, '\n');
  }
  if (file->mode == kModeWrite && file->buffer != nullptr) Flush(file);
  if (quiet) file->flags &= static_cast<uint16_t>(~kFlagQuietFailures);
  if (file->handle > 2) CloseHandle(file->handle);
  file->handle = -1;
}

void ReleaseFile(FileRecord* file) {
  if (!IsFileListed(file)) return;
  CloseFile(file);
  if (file->name != nullptr) {
    if (file->flags & kFlagDeleteOnClose) DeleteNamedFile(file->name);
    DisposeHeapString(file->name);
    file->name = nullptr;
  }
  file->flags &= kFlagStandard;
  file->lastError = 0;
}

void DiscardFile(FileRecord* file) {
  if (!IsFileListed(file)) return;
  ReleaseFile(file);
  if (file->buffer != nullptr) {
    HeapFree(file->buffer, static_cast<int32_t>(file->bufferSize));
    file->buffer = nullptr;
  }
  UnlistFile(file);
}

void CloseFilesAfterReport() { closingAfterReport = true; }

void CloseAllFiles() {
  while (FileRecord* file = FirstOpenFile()) {
    if (file != releasing) {
      releasing = file;
      ReleaseFile(file);
    }
    releasing = nullptr;
    UnlistFile(file);
  }
  // Output that the console dropped is not a success.
  if (consoleOutputLost && ExitCode == 0) ExitCode = ExcepOSFailure;
}

void ReleaseFilesInRange(const void* lowest, const void* highest) {
  FileRecord* file = FirstOpenFile();
  while (file != nullptr) {
    auto* at = reinterpret_cast<const char*>(file);
    if (at < static_cast<const char*>(lowest) || at >= static_cast<const char*>(highest)) {
      file = NextOpenFile(file);
      continue;
    }
    DiscardFile(file);
    file = FirstOpenFile();
  }
}

}  // namespace rt
