/*
 * Allocates, presets and releases two kinds of string block. For one, the caller passes the same
 * capacity again at release; the other carries a descriptor in the four bytes before its first
 * character, from which release derives the block size.
 */
#include "strings/new_string.h"

#include "exceptions/raise.h"
#include "memory/heap.h"
#include "strings/string_layouts.h"

namespace rt {

namespace {

// The initial value at `first` of a string of capacity K.  The 0xFF preset
// needs one place; a string of capacity 0 is left empty.
void WriteInitialValue(uint8_t* first, uint32_t capacity, uint8_t flags) {
  bool preset = (flags & kPresetFF) && capacity >= 1;
  // The short form keeps its length in the first byte, so the preset writes 1, 0xFF, 0 and the
  // empty string writes 0, 0.
  if (flags & kPresetShortForm) {
    first[0] = preset ? 1 : 0;
    if (preset) first[1] = 0xFF;
    first[preset ? 2 : 1] = 0;
    return;
  }
  if (preset) first[0] = 0xFF;
  SetBoundedStringLength(first, capacity, preset ? 1 : 0);
}

void StoreReference(void* variable, void* value) { __builtin_memcpy(variable, &value, sizeof value); }

}  // namespace

void NewString(void** variable, uint16_t capacity, uint8_t flags) {
  // Capacities 0 to 2 ask for the heap's smallest block.
  auto* block = static_cast<uint8_t*>(HeapAllocateExact(BoundedStringBlockSize(capacity), 0, variable));
  if (block == nullptr) return;
  WriteInitialValue(block, capacity, flags);
}

void NewHeapString(uint8_t** variable, int32_t capacity, uint8_t flags) {
  if (capacity <= 0) {
    RaiseAtCaller(ExcepActualDiscriminant, QualifierWord(ExcepStringSizeError, 0), capacity,
                  __builtin_frame_address(0));
    // Reached only when the raise returns; the capacity must be in range before the unsigned
    // conversion below.
    capacity = kRepairedHeapStringCapacity;
  } else if (capacity > kMaxHeapStringCapacity) {
    RaiseAtCaller(ExcepLocalLimit, QualifierWord(ExcepStringSizeError, 0), capacity,
                  __builtin_frame_address(0));
    capacity = kRepairedHeapStringCapacity;
  }
  auto k = static_cast<uint32_t>(capacity);
  // The heap gets no variable to fill, because the caller's must designate the first character,
  // four bytes into the block.
  auto* block = static_cast<uint8_t*>(HeapAllocateExact(4 + StringAreaSize(k), 0, nullptr));
  uint8_t* first = block == nullptr ? nullptr : block + 4;
  if (block != nullptr) {
    StoreDescriptor(block, MakeStringDescriptor(k));
    WriteInitialValue(first, k, flags);
  }
  // Also runs without a block, so the variable then becomes null.
  StoreReference(variable, first);
}

void DisposeString(void* reference, uint16_t capacity) {
  HeapFreeExact(reference, BoundedStringBlockSize(capacity));
}

void DisposeHeapString(uint8_t* first) {
  // Subtracts on an integer because the pointer may still be null here.
  auto at = reinterpret_cast<uintptr_t>(first);
  auto* descriptor = reinterpret_cast<uint8_t*>(at - 4);
  if (first == nullptr || !InHeapUsedPart(descriptor, 4)) {
    RaiseAtCaller(ExcepPointer, QualifierWord(ExcepNoQualifier, 0), 0, __builtin_frame_address(0));
    return;
  }
  HeapFreeExact(descriptor, 4 + DescriptorArea(PeekHeapWord(descriptor)));
}

}  // namespace rt
