// The C entry points of the heap (kzrt/kzrt.h).
#include "kzrt/kzrt.h"
#include "memory/heap.h"

extern "C" {

void* kz_heap_allocate(int32_t size, uint8_t clear, void** variable) {
  return rt::HeapAllocateStrict(size, clear, variable);
}
void kz_heap_free(void* block, int32_t size) { rt::HeapFreeStrict(block, size); }
void kz_check_heap_pointer(const void* address) { rt::CheckHeapPointer(address); }

}  // extern "C"
