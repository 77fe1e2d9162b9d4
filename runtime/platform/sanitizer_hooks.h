// Tells AddressSanitizer about stack switches and non-local jumps, and which
// of the runtime's own memory (the heap's arenas, the temporary stack) holds
// nothing that may be touched; nothing in other builds.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define RT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RT_ASAN 1
#endif
#endif

#if defined(RT_ASAN)
extern "C" {
void __sanitizer_start_switch_fiber(void** fakeStackSave, const void* bottom, size_t size);
void __sanitizer_finish_switch_fiber(void* fakeStackSave, const void** bottomOld, size_t* sizeOld);
void __asan_handle_no_return();
void __asan_poison_memory_region(const volatile void* begin, size_t size);
void __asan_unpoison_memory_region(const volatile void* begin, size_t size);
}
#endif

// A small function that reads or writes poisoned memory on purpose (the
// heap's own accesses to the free-list nodes it keeps in free blocks): left
// unchecked, and out of line, in the sanitizer build; inlined elsewhere.
#if defined(RT_ASAN)
#define RT_UNCHECKED_ACCESS [[gnu::noinline, gnu::no_sanitize_address]]
#else
#define RT_UNCHECKED_ACCESS [[gnu::always_inline]]
#endif

namespace rt {

inline void SanitizerStartSwitch(void** save, const void* bottom, size_t size) {
#if defined(RT_ASAN)
  __sanitizer_start_switch_fiber(save, bottom, size);
#else
  (void)save, (void)bottom, (void)size;
#endif
}

inline void SanitizerFinishSwitch(void* save, const void** bottomOld, size_t* sizeOld) {
#if defined(RT_ASAN)
  __sanitizer_finish_switch_fiber(save, bottomOld, sizeOld);
#else
  (void)save, (void)bottomOld, (void)sizeOld;
#endif
}

inline void SanitizerNoReturn() {
#if defined(RT_ASAN)
  __asan_handle_no_return();
#endif
}

// Marks [begin, begin + size) as not to be touched, or as open again.  The
// shadow describes 8-byte granules by how many of their first bytes are
// open: poisoning the lower part of a granule whose upper part is open
// changes nothing, and opening any byte of a granule opens every byte below
// it in that granule.
inline void SanitizerPoison(const void* begin, size_t size) {
#if defined(RT_ASAN)
  __asan_poison_memory_region(begin, size);
#else
  (void)begin, (void)size;
#endif
}

inline void SanitizerUnpoison(const void* begin, size_t size) {
#if defined(RT_ASAN)
  __asan_unpoison_memory_region(begin, size);
#else
  (void)begin, (void)size;
#endif
}

}  // namespace rt
