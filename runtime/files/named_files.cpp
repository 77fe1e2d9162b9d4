/*
 * Opens, deletes and renames files by a counted name. Each operation first makes a NUL-terminated
 * copy, and a name that fails there never reaches the system; a refusal and a system failure both
 * go to the same raising helper. Opening works in stages: the record is listed with handle -1,
 * then gets its name and buffer, and takes a handle and mode only once the system has opened the
 * file. A failure on the way therefore leaves a record that CloseFile passes over.
 */
#include "files/named_files.h"

#include "exceptions/raise.h"
#include "exceptions/thread_block.h"
#include "files/file_lifecycle.h"
#include "files/file_list.h"
#include "files/os_file_interface.h"
#include "platform/open_service.h"
#include "strings/heap_string.h"
#include "strings/new_string.h"
#include "strings/string_layouts.h"

namespace rt {

namespace {

// A name as the system takes it: NUL-terminated, whole.
struct SystemName {
  char text[kFileNameCapacity + 1];
};

// NO_ERROR, with the name copied, when the name can be given whole.
ApiRet TakeName(int32_t length, const uint8_t* name, SystemName* copy) {
  if (length <= 0) return ERROR_INVALID_NAME;
  if (length > kFileNameCapacity) return ERROR_FILENAME_EXCED_RANGE;
  for (int32_t i = 0; i < length; ++i) {
    // A NUL inside would end the name early for the system: the three characters a, NUL, b would
    // designate the file "a".
    if (name[i] == 0) return ERROR_INVALID_NAME;
    copy->text[i] = static_cast<char>(name[i]);
  }
  // A name of the full 254 characters puts its NUL in text[254], the last of the 255 bytes.
  copy->text[length] = 0;
  return NO_ERROR;
}

// ExcepOSFailure with the system's code and the name at the compiled caller;
// recorded in the record, when there is one.
[[gnu::noinline]] void RaiseNameFailure(FileRecord* file, ApiRet code, ExceptionQualifier qualifier,
                                        int32_t length, const uint8_t* name) {
  // Deleting and renaming have no record and pass null.
  if (file != nullptr) file->lastError = ExcepOSFailure;
  RaiseWithText(ExcepOSFailure, QualifierWord(qualifier, 0), static_cast<int32_t>(code),
                CompiledCallSite(__builtin_frame_address(0)), currentFrame,
                length > 0 ? static_cast<uint32_t>(length) : 0, name);
}

void GiveName(FileRecord* file, int32_t length, const uint8_t* name) {
  uint8_t* first = nullptr;
  NewHeapString(&first, length, 0);
  // The record gets its own heap copy, given back by ReleaseFile. When there is no memory the name
  // stays null, which the release allows for.
  if (first != nullptr) StoreBoundedString(first, static_cast<uint32_t>(length), name, static_cast<uint32_t>(length));
  file->name = first;
}

}  // namespace

void OpenNamedFile(FileRecord* file, uint32_t how, int32_t length, const uint8_t* name) {
  DiscardFile(file);
  InitFileRecord(kFileText, file);
  ExceptionQualifier qualifier = how == kOpenRead ? ExcepOSOpen : ExcepOSCreate;
  SystemName copy;
  ApiRet refused = TakeName(length, name, &copy);
  // Checked after the name, so a bad name is reported ahead of a bad `how`. The value 3 is the
  // first one refused.
  if (refused == NO_ERROR && how > kOpenAppend) refused = ERROR_INVALID_PARAMETER;
  if (refused != NO_ERROR) return RaiseNameFailure(file, refused, qualifier, length, name);
  GiveName(file, length, name);
  AllocateFileBuffer(file);
  file->cursor = file->buffer;
  if (file->buffer == nullptr) return;  // the heap's failure was reported
  OpenHow system = how == kOpenRead ? OpenHow::Read : how == kOpenWrite ? OpenHow::CreateTruncate : OpenHow::CreateAppend;
  int32_t handle;
  ApiRet rc = DosOpen(copy.text, system, &handle);
  // DosOpen is called here directly, so its code has to be recorded here, success included.
  SetLastOSResult(rc);
  if (rc != NO_ERROR) return RaiseNameFailure(file, rc, qualifier, length, name);
  file->handle = handle;
  file->endOfLine = 1;
  if (how == kOpenRead) {
    file->mode = kModeRead;
    file->getPending = 1;
    file->remaining = 1;  // the first input operation reads from the handle
  } else {
    file->mode = kModeWrite;
    file->atEof = 1;
    // Counts the free bytes of the buffer. Flush writes bufferSize - remaining bytes, so it must
    // start at the full 128: after 3 characters it is 125 and a flush writes 3.
    file->remaining = static_cast<int32_t>(file->bufferSize);
  }
  // Queries the handle just stored, so it must follow that store.
  SetDeviceFlag(file);
}

void DeleteFileByName(int32_t length, const uint8_t* name) {
  SystemName copy;
  ApiRet rc = TakeName(length, name, &copy);
  if (rc == NO_ERROR) rc = DeleteFile(copy.text);
  if (rc != NO_ERROR) RaiseNameFailure(nullptr, rc, ExcepNoQualifier, length, name);
}

void RenameFileByName(int32_t oldLength, const uint8_t* oldName, int32_t newLength, const uint8_t* newName) {
  SystemName from, to;
  ApiRet rc = TakeName(oldLength, oldName, &from);
  if (rc != NO_ERROR) return RaiseNameFailure(nullptr, rc, ExcepNoQualifier, oldLength, oldName);
  // Both names are checked before the system is called, so a refused new name leaves the file as
  // it was.
  rc = TakeName(newLength, newName, &to);
  if (rc != NO_ERROR) return RaiseNameFailure(nullptr, rc, ExcepNoQualifier, newLength, newName);
  rc = MoveFile(from.text, to.text);
  if (rc != NO_ERROR) RaiseNameFailure(nullptr, rc, ExcepNoQualifier, oldLength, oldName);
}

}  // namespace rt
