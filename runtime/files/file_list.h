// The list of open files: every initialised FileRecord, the most recently
// initialised first.  Its nodes are 8-byte heap blocks.
#pragma once

#include <cstdint>

#include "files/file_record.h"

namespace rt {

// A node: the next node and the record.  Heap blocks are only 4-byte
// aligned, so nodes are reached through void pointers and copied out.
struct FileListNode {
  void* next;
  FileRecord* record;
};

extern void* openFiles;

// Clears the record, sets its kind (for text: element size 1, a 128-byte
// buffer size and a blank buffer variable), handle -1, and lists it unless
// it is listed already: a record is listed once.
void InitFileRecord(uint8_t kind, FileRecord* file);

// Removes the first node of the record and sets its kind to 0; nothing when
// the record is not listed.
void UnlistFile(FileRecord* file);

FileRecord* FirstOpenFile();
FileRecord* NextOpenFile(FileRecord* file);
bool IsFileListed(const FileRecord* file);

}  // namespace rt
