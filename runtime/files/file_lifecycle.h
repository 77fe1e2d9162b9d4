// Opening the standard files, closing files and releasing records, at the
// end of the program and when unwinding discards the frames that hold them.
#pragma once

#include <cstdint>

#include "files/file_record.h"

namespace rt {

// Set when a standard file was opened on a handle that is not a character
// device (redirected to a file or a pipe).
extern uint8_t stdRedirected;

// buffer := bufferSize bytes from the heap; the file records' unwind hook :=
// ReleaseFilesInRange.
void AllocateFileBuffer(FileRecord* file);

// kFlagCharDevice exactly when the handle is a character device other than
// the null device.
void SetDeviceFlag(FileRecord* file);

// Opens the record as the standard output (handle 1) or input (handle 0);
// a listed record is discarded first.
void OpenStandardFile(bool output, FileRecord* file);

// Opens standardOutput the first time it is called.
void OpenStandardOutputOnce();

bool StandardFilesRedirected();

// True when handles 0, 1 and 2 are each the console (a terminal), whatever
// the program opened: the only case in which the report asks its question.
bool StandardHandlesAreConsole();

// Writes the pending line end, flushes and closes the handle (above 2).
void CloseFile(FileRecord* file);

// Closes a listed record and releases its name (deleting the file when it is
// marked so); the record stays listed and keeps its buffer.
void ReleaseFile(FileRecord* file);

// A listed record is released, gives back its buffer and leaves the list
// (its kind undefined): what a record opened again gives up, and a record
// in discarded frames.  Nothing for an unlisted record.
void DiscardFile(FileRecord* file);

// Releases and unlists every listed record, the newest first.  When output
// to the console was lost, an exit code of 0 becomes ExcepOSFailure.
void CloseAllFiles();

// The report ends the program: from now on a file on which a failure was
// reported is closed without raising again (what it cannot write is lost).
void CloseFilesAfterReport();

// Releases, frees and unlists every listed record that lies in
// [lowest, highest): the unwind hook of programs with files.
void ReleaseFilesInRange(const void* lowest, const void* highest);

}  // namespace rt
