// The C entry points of write statements into strings (kzrt/kzrt.h): a
// string target over a bounded string's places, ended by storing the
// string's length.
#include "exceptions/raise.h"
#include "kzrt/kzrt.h"
#include "lifecycle/frames.h"
#include "output/c_file.h"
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

[[gnu::cold, gnu::noinline]] void RaiseCapacityAboveLimit(uint32_t capacity, void* entryFrame) {
  RaiseAtCaller(ExcepLocalLimit, QualifierWord(ExcepStringSizeError, 0), static_cast<int32_t>(capacity),
                entryFrame);
}

}  // namespace
}  // namespace rt

extern "C" {

void kz_begin_write_str(kz_file* target, uint8_t* places, uint32_t capacity) {
  void* entry = __builtin_frame_address(0);
  if (rt::RefusedLength(capacity, entry)) return rt::BeginRefusedTarget(rt::FileOf(target));
  if (capacity > rt::kMaxBoundedCapacity) [[unlikely]] {
    // Its free count would not fit its 16 bits.
    rt::RaiseCapacityAboveLimit(capacity, entry);
    return rt::BeginRefusedTarget(rt::FileOf(target));
  }
  rt::BeginWriteStr(rt::FileOf(target), capacity, places);
}

void kz_begin_write_str_heap(kz_file* target, uint8_t* first) {
  rt::BeginWriteStr(rt::FileOf(target), rt::HeapStringCapacity(first), first);
}

uint32_t kz_end_write_str(kz_file* target, bool pad) {
  rt::FileRecord* file = rt::FileOf(target);
  if (file->cursor == nullptr) return 0;  // a refused capacity, reported at the start
  // The count of the record itself: EndWriteStr's is cut to 16 signed bits,
  // and a bounded string holds up to 65535 characters.
  uint32_t capacity = file->bufferSize;
  if (file->endOfLine) {
    // Characters were dropped, so the string is full.  It is stored before
    // the raise, so that a handler that takes it finds the string whole.
    rt::SetBoundedStringLength(file->cursor - capacity, capacity, capacity);
    // An error only under the string-overflow check: without it the string
    // is cut, as every other store cuts it.
    if (!(rt::StringCheckFlags() & rt::kMarkerStringOverflowCheck)) file->endOfLine = 0;
    rt::EndWriteStr(pad, file);
    return capacity;
  }
  rt::EndWriteStr(pad, file);
  uint32_t length = capacity - static_cast<uint32_t>(file->remaining);
  rt::SetBoundedStringLength(file->cursor - length, capacity, length);
  return length;
}

}  // extern "C"
