// The C entry points of write statements into strings (kzrt/kzrt.h): a
// string target over a bounded string's places, ended by storing the
// string's length.
#include "exceptions/raise.h"
#include "files/c_file.h"
#include "frames/frames.h"
#include "kzrt/kzrt.h"
#include "output/string_target.h"
#include "strings/c_lengths.h"
#include "strings/heap_string.h"
#include "strings/string_layouts.h"

namespace rt {
namespace {

// The target of a refused capacity: no places, so that the items write
// nothing (a string target with no room never touches its cursor), and a
// null cursor by which the end knows that there is no string to store.
void BeginRefusedTarget(FileRecord* target) { BeginWriteStr(target, 0, nullptr); }

// A capacity that no bounded string has: a negative one converted
// (RefusedLength), or one whose free count would not fit its 16 bits.
[[gnu::cold, gnu::noinline]] void RefuseCapacity(FileRecord* target, uint32_t capacity, void* entryFrame) {
  if (!RefusedLength(capacity, entryFrame))
    RaiseAtCaller(ExcepLocalLimit, QualifierWord(ExcepStringSizeError, 0), static_cast<int32_t>(capacity),
                  entryFrame);
  BeginRefusedTarget(target);
}

// Ends the statement of a target that dropped characters, that pads, or
// whose capacity was refused.
[[gnu::noinline]] uint32_t StoreWrittenStringSlowly(FileRecord* file, bool pad) {
  if (file->cursor == nullptr) return 0;  // a refused capacity, reported at the start
  uint32_t capacity = file->bufferSize;
  if (file->endOfLine) {
    // Characters were dropped, so the string is full.  It is stored before
    // the raise, so that a handler that takes it finds the string whole.
    SetBoundedStringLength(file->cursor - capacity, capacity, capacity);
    // An error only under the string-overflow check: without it the string
    // is cut, as every other store cuts it.
    if (!(StringCheckFlags() & kMarkerStringOverflowCheck)) file->endOfLine = 0;
    EndWriteStr(pad, file);
    return capacity;
  }
  EndWriteStr(pad, file);  // pads: the string is full
  SetBoundedStringLength(file->cursor - capacity, capacity, capacity);
  return capacity;
}

}  // namespace
}  // namespace rt

extern "C" {

void kz_begin_write_str(kz_file* target, uint8_t* places, uint32_t capacity) {
  if (capacity > rt::kMaxBoundedCapacity) [[unlikely]]
    return rt::RefuseCapacity(rt::FileOf(target), capacity, __builtin_frame_address(0));
  rt::BeginWriteStr(rt::FileOf(target), capacity, places);
}

void kz_begin_write_str_heap(kz_file* target, uint8_t* first) {
  rt::BeginWriteStr(rt::FileOf(target), rt::HeapStringCapacity(first), first);
}

uint32_t kz_end_write_str(kz_file* target, bool pad) {
  rt::FileRecord* file = rt::FileOf(target);
  if (file->endOfLine || pad || file->cursor == nullptr) [[unlikely]]
    return rt::StoreWrittenStringSlowly(file, pad);
  // Nothing dropped, nothing to pad: the count of the record itself, not
  // EndWriteStr's, which is cut to 16 signed bits (a bounded string holds up
  // to 65535 characters).
  uint32_t capacity = file->bufferSize;
  uint32_t length = capacity - static_cast<uint32_t>(file->remaining);
  rt::SetBoundedStringLength(file->cursor - length, capacity, length);
  return length;
}

}  // extern "C"
