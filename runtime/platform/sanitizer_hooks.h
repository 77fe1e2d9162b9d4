// Tells AddressSanitizer about stack switches and non-local jumps; nothing in
// other builds.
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
void __asan_unpoison_memory_region(const volatile void* address, size_t size);
}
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

// Forgets the marks of frames in [address, address + size) that are gone
// without returning (abandoned by a jump or a switch of stacks).
inline void SanitizerUnpoison(const void* address, size_t size) {
#if defined(RT_ASAN)
  __asan_unpoison_memory_region(address, size);
#else
  (void)address, (void)size;
#endif
}

inline void SanitizerNoReturn() {
#if defined(RT_ASAN)
  __asan_handle_no_return();
#endif
}

}  // namespace rt
