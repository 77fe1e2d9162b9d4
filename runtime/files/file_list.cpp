/*
 * Keeps the initialised file records in a singly linked list whose nodes are heap blocks of their
 * own, so a record can lie anywhere, in a stack frame too. Initialising puts a record at the head,
 * unlisting takes its node out, and the lookups walk from the head comparing record addresses. A
 * record holds no link itself, so clearing it does not disturb the list.
 */
#include "files/file_list.h"

#include <cstring>

#include "files/statement_diversion.h"
#include "memory/heap.h"

namespace rt {

void* openFiles;

namespace {

FileListNode LoadNode(const void* at) {
  FileListNode node;
  std::memcpy(&node, at, sizeof node);
  return node;
}
void StoreNode(void* at, const FileListNode& node) { std::memcpy(at, &node, sizeof node); }

}  // namespace

void InitFileRecord(uint8_t kind, FileRecord* file) {
  // Must come before the clearing: a diversion still open on this record would later put its old
  // flags and cursor back into the fresh fields.
  EndStatementDiversion(file);
  std::memset(file, 0, sizeof *file);
  file->kind = kind;
  if (kind == kFileText) {
    file->elementSize = 1;
    file->bufferSize = kTextBufferSize;
    file->current = ' ';
  }
  file->handle = -1;
  // A record opened again keeps its one node: listed twice, a walk that goes
  // on from the record would find its first node again without end.
  if (IsFileListed(file)) return;
  void* node = nullptr;
  if (HeapAllocateExact(sizeof(FileListNode), 0, &node) == nullptr) return;  // reported; the list stays intact
  StoreNode(node, FileListNode{openFiles, file});
  openFiles = node;
}

void UnlistFile(FileRecord* file) {
  void* previous = nullptr;
  for (void* at = openFiles; at != nullptr;) {
    FileListNode node = LoadNode(at);
    if (node.record == file) {
      if (previous == nullptr) {
        openFiles = node.next;
      } else {
        FileListNode before = LoadNode(previous);
        before.next = node.next;
        StoreNode(previous, before);
      }
      HeapFreeExact(at, sizeof(FileListNode));
      file->kind = kFileUndefined;
      return;
    }
    previous = at;
    at = node.next;
  }
}

FileRecord* FirstOpenFile() { return openFiles == nullptr ? nullptr : LoadNode(openFiles).record; }

// The record must still be listed. Once UnlistFile has removed it the answer is null, as at the
// end of the list, which is why ReleaseFilesInRange starts again from the head after each discard.
FileRecord* NextOpenFile(FileRecord* file) {
  for (void* at = openFiles; at != nullptr;) {
    FileListNode node = LoadNode(at);
    if (node.record == file) return node.next == nullptr ? nullptr : LoadNode(node.next).record;
    at = node.next;
  }
  return nullptr;
}

bool IsFileListed(const FileRecord* file) {
  for (void* at = openFiles; at != nullptr;) {
    FileListNode node = LoadNode(at);
    if (node.record == file) return true;
    at = node.next;
  }
  return false;
}

}  // namespace rt
