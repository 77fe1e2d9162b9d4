// jemalloc and mimalloc as heap peers, loaded from their shared libraries at
// run time (so that malloc stays glibc's) when the build found them
// (KZRT_JEMALLOC_PATH, KZRT_MIMALLOC_PATH); null when it did not.
#pragma once

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <cstddef>

namespace bench {

// How a library's aligned allocation is called.
enum class AlignedForm { Posix, SizeThenAlignment };

struct LoadedAllocator {
  void* (*allocate)(size_t);
  void (*release)(void*);
  void* (*clearAllocate)(size_t, size_t);
  void* alignedEntry;
  AlignedForm alignedForm;

  // A block of `size` aligned to `alignment` (a power of two), or null.
  void* AlignedAllocate(size_t alignment, size_t size) const {
    if (alignedForm == AlignedForm::SizeThenAlignment)
      return reinterpret_cast<void* (*)(size_t, size_t)>(alignedEntry)(size, alignment);
    void* block = nullptr;
    if (alignment < sizeof(void*)) alignment = sizeof(void*);
    auto posix = reinterpret_cast<int (*)(void**, size_t, size_t)>(alignedEntry);
    return posix(&block, alignment, size) == 0 ? block : nullptr;
  }
};

// The names of one library's entry points.
struct AllocatorNames {
  const char* allocate;
  const char* release;
  const char* clearAllocate;
  const char* aligned;
  AlignedForm alignedForm;
};

inline const LoadedAllocator* LoadAllocator(const char* path, const AllocatorNames& names) {
  if (path == nullptr) return nullptr;
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  LoadedAllocator loaded{reinterpret_cast<void* (*)(size_t)>(dlsym(library, names.allocate)),
                         reinterpret_cast<void (*)(void*)>(dlsym(library, names.release)),
                         reinterpret_cast<void* (*)(size_t, size_t)>(dlsym(library, names.clearAllocate)),
                         dlsym(library, names.aligned), names.alignedForm};
  if (loaded.allocate == nullptr || loaded.release == nullptr || loaded.clearAllocate == nullptr ||
      loaded.alignedEntry == nullptr)
    return nullptr;
  return new LoadedAllocator(loaded);
}

inline const LoadedAllocator* Jemalloc() {
#ifdef KZRT_JEMALLOC_PATH
  // Inside its own library, `malloc` is jemalloc's.
  static const LoadedAllocator* loaded =
      LoadAllocator(KZRT_JEMALLOC_PATH, {"malloc", "free", "calloc", "posix_memalign", AlignedForm::Posix});
  return loaded;
#else
  return nullptr;
#endif
}

inline const LoadedAllocator* Mimalloc() {
#ifdef KZRT_MIMALLOC_PATH
  static const LoadedAllocator* loaded =
      LoadAllocator(KZRT_MIMALLOC_PATH, {"mi_malloc", "mi_free", "mi_calloc", "mi_malloc_aligned", AlignedForm::SizeThenAlignment});
  return loaded;
#else
  return nullptr;
#endif
}

// jemalloc, loaded at run time, keeps its thread state in static TLS, which
// a loaded library finds only with a larger surplus: the program starts
// again with one (returns only when it has it or jemalloc was not found).
inline void RestartForLoadedJemalloc([[maybe_unused]] char** argv) {
#ifdef KZRT_JEMALLOC_PATH
  const char* tunables = getenv("GLIBC_TUNABLES");
  if (tunables == nullptr || strstr(tunables, "optional_static_tls") == nullptr) {
    static char setting[1024];
    snprintf(setting, sizeof setting, "%s%sglibc.rtld.optional_static_tls=65536", tunables ? tunables : "",
             tunables ? ":" : "");
    setenv("GLIBC_TUNABLES", setting, 1);
    execv("/proc/self/exe", argv);
  }
#endif
}

}  // namespace bench
