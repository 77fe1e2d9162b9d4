// Reservation, commitment and guard pages on top of mmap and mprotect.
//
// A reserved region is mapped without access.  Committing gives pages the
// region's access.  A guard page is committed but kept without access; the
// fault handler recognises a touch of it, offers the guard-page exception and
// then commits it and moves the guard one page down.
//
// Threads reserve at the same time and the fault handler reads the table
// from a signal handler, so the table takes no lock: a reservation claims a
// slot of its own with an atomic count and publishes its base last; a reader
// skips a slot whose base is not yet published.  Slots are never given back.
// The page bits are changed with atomic operations on 32-bit words, which
// every target has without a lock.

#include <sys/mman.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "platform/failure_seam.h"
#include "platform/memory_map.h"
#include "platform/os_services.h"
#include "platform/stack_margin.h"

namespace rt {

namespace {

constexpr uint32_t kMaxRegionPages = 4096;  // 16 MB, the largest region tracked
constexpr uint32_t kMaxRegions = 1024;
constexpr uint32_t kBitsPerWord = 32;
constexpr uint32_t kBitWords = kMaxRegionPages / kBitsPerWord;
constexpr uint32_t kAccessBits = PAG_READ | PAG_WRITE | PAG_EXECUTE;

struct Region {
  char* base;  // published last; null while the slot is being filled
  uint32_t pages;
  uint32_t access;
  uint32_t committed[kBitWords];
  uint32_t guard[kBitWords];
};

Region regions[kMaxRegions];
uint32_t regionsClaimed;  // slots handed out, each to one reservation

int Protection(uint32_t access) {
  int prot = PROT_NONE;
  if (access & PAG_READ) prot |= PROT_READ;
  if (access & PAG_WRITE) prot |= PROT_READ | PROT_WRITE;
  if (access & PAG_EXECUTE) prot |= PROT_READ | PROT_EXEC;
  return prot;
}

ApiRet ErrorFromErrno(int error) {
  switch (error) {
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    default: return ERROR_INVALID_PARAMETER;
  }
}

// Async-signal-safe: atomic loads only.
Region* FindRegion(const void* address) {
  auto* p = static_cast<const char*>(address);
  uint32_t claimed = __atomic_load_n(&regionsClaimed, __ATOMIC_ACQUIRE);
  for (uint32_t i = 0; i < claimed; ++i) {
    Region& r = regions[i];
    char* base = __atomic_load_n(&r.base, __ATOMIC_ACQUIRE);
    if (base != nullptr && p >= base && p < base + size_t{r.pages} * kPageSize) return &r;
  }
  return nullptr;
}

// A slot of its own for a new region, or null when the table is full.
Region* ClaimRegion() {
  uint32_t slot = __atomic_load_n(&regionsClaimed, __ATOMIC_RELAXED);
  do {
    if (slot == kMaxRegions) return nullptr;
  } while (!__atomic_compare_exchange_n(&regionsClaimed, &slot, slot + 1, true, __ATOMIC_ACQ_REL,
                                        __ATOMIC_RELAXED));
  return &regions[slot];
}

uint32_t Mask(uint32_t page) { return uint32_t{1} << (page % kBitsPerWord); }
bool TestBit(const uint32_t* bits, uint32_t page) {
  return (__atomic_load_n(&bits[page / kBitsPerWord], __ATOMIC_RELAXED) & Mask(page)) != 0;
}
void SetBit(uint32_t* bits, uint32_t page) {
  __atomic_fetch_or(&bits[page / kBitsPerWord], Mask(page), __ATOMIC_RELAXED);
}
void ClearBit(uint32_t* bits, uint32_t page) {
  __atomic_fetch_and(&bits[page / kBitsPerWord], ~Mask(page), __ATOMIC_RELAXED);
}

uint32_t PageIndex(const Region& r, const void* address) {
  return static_cast<uint32_t>((static_cast<const char*>(address) - r.base) / kPageSize);
}

}  // namespace

ApiRet DosAllocMem(void** base, uint32_t size, uint32_t flags) {
  PrepareStackForSystemCall();
  ApiRet injected;
  if (TakeInjectedFailure(Service::Reserve, &injected)) return injected;
  if (size == 0 || (flags & kAccessBits) == 0) return ERROR_INVALID_PARAMETER;
  uint64_t pages = (uint64_t{size} + kPageSize - 1) / kPageSize;
  // The count is read with a write access: the table's first page is then
  // mapped writable at the first reservation in one fault, not as the zero
  // page and again at the claim.
  if (pages > kMaxRegionPages || __atomic_fetch_add(&regionsClaimed, 0, __ATOMIC_RELAXED) == kMaxRegions)
    return ERROR_NOT_ENOUGH_MEMORY;
  // A region committed whole is mapped with its access at once; the commit
  // answers the failure seam as DosSetMem's would.
  ApiRet commitFailure = NO_ERROR;
  bool commit = (flags & PAG_COMMIT) != 0 && !TakeInjectedFailure(Service::Commit, &commitFailure);
  size_t length = pages * kPageSize;
  void* mapped =
      mmap(TakeReservationPlace(size), length, commit ? Protection(flags & kAccessBits) : PROT_NONE,
           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (mapped == MAP_FAILED) return ErrorFromErrno(errno);
  // The slot is claimed once the mapping exists, so that a refused mapping
  // costs none.  A slot is claimed once: its bits are still clear.
  Region* r = ClaimRegion();
  if (r == nullptr) {
    munmap(mapped, length);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  r->pages = static_cast<uint32_t>(pages);
  r->access = flags & kAccessBits;
  if (commit)
    for (uint32_t p = 0; p < r->pages; ++p) SetBit(r->committed, p);
  __atomic_store_n(&r->base, static_cast<char*>(mapped), __ATOMIC_RELEASE);
  *base = mapped;
  return commitFailure;
}

ApiRet DosSetMem(void* base, uint32_t size, uint32_t flags) {
  PrepareStackForSystemCall();
  ForgetStackMargin();
  if ((flags & PAG_COMMIT) || (flags & PAG_GUARD)) {
    ApiRet injected;
    if (TakeInjectedFailure(Service::Commit, &injected)) return injected;
  }
  if (size == 0) return ERROR_INVALID_PARAMETER;
  if ((flags & PAG_COMMIT) && (flags & PAG_DECOMMIT)) return ERROR_INVALID_PARAMETER;
  if ((flags & PAG_DEFAULT) && (flags & kAccessBits)) return ERROR_INVALID_PARAMETER;
  Region* r = FindRegion(base);
  if (r == nullptr) return ERROR_INVALID_ADDRESS;
  auto* start = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(base) & ~uintptr_t{kPageSize - 1});
  uint32_t first = PageIndex(*r, start);
  uint64_t last = (static_cast<char*>(base) - r->base + uint64_t{size} - 1) / kPageSize;
  if (last >= r->pages) return ERROR_INVALID_ADDRESS;
  size_t length = (last - first + 1) * kPageSize;

  if (flags & PAG_DECOMMIT) {
    if (mmap(start, length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1,
             0) == MAP_FAILED)
      return ErrorFromErrno(errno);
    for (uint64_t p = first; p <= last; ++p) {
      ClearBit(r->committed, static_cast<uint32_t>(p));
      ClearBit(r->guard, static_cast<uint32_t>(p));
    }
    return NO_ERROR;
  }

  uint32_t access = (flags & PAG_DEFAULT) ? r->access : (flags & kAccessBits);
  if (access == 0) return ERROR_INVALID_PARAMETER;
  if (!(flags & PAG_COMMIT)) {
    // A change of access applies to committed pages only.
    for (uint64_t p = first; p <= last; ++p)
      if (!TestBit(r->committed, static_cast<uint32_t>(p))) return ERROR_INVALID_ADDRESS;
  }
  bool guard = (flags & PAG_GUARD) != 0;
  // Pages only reserved, or guard pages already, are without access: making
  // them guard pages changes the record alone.
  bool withoutAccess = guard;
  for (uint64_t p = first; withoutAccess && p <= last; ++p)
    withoutAccess =
        !TestBit(r->committed, static_cast<uint32_t>(p)) || TestBit(r->guard, static_cast<uint32_t>(p));
  if (!withoutAccess && mprotect(start, length, guard ? PROT_NONE : Protection(access)) != 0)
    return ErrorFromErrno(errno);
  for (uint64_t p = first; p <= last; ++p) {
    if (guard)
      SetBit(r->guard, static_cast<uint32_t>(p));
    else
      ClearBit(r->guard, static_cast<uint32_t>(p));
    SetBit(r->committed, static_cast<uint32_t>(p));
  }
  return NO_ERROR;
}

PageState QueryPage(const void* address) {
  Region* r = FindRegion(address);
  if (r == nullptr) return PageState::Unknown;
  uint32_t page = PageIndex(*r, address);
  if (TestBit(r->guard, page)) return PageState::Guard;
  return TestBit(r->committed, page) ? PageState::Committed : PageState::Reserved;
}

bool ReleaseGuardPage(void* page) {
  Region* r = FindRegion(page);
  if (r == nullptr) return false;
  uint32_t index = PageIndex(*r, page);
  if (!TestBit(r->guard, index)) return false;
  if (mprotect(r->base + size_t{index} * kPageSize, kPageSize, Protection(r->access)) != 0) return false;
  ClearBit(r->guard, index);
  return true;
}

bool RestoreGuardPage(void* page) {
  ForgetStackMargin();
  Region* r = FindRegion(page);
  if (r == nullptr) return false;
  uint32_t index = PageIndex(*r, page);
  if (!TestBit(r->committed, index)) return false;
  if (TestBit(r->guard, index)) return true;
  if (mprotect(r->base + size_t{index} * kPageSize, kPageSize, PROT_NONE) != 0) return false;
  SetBit(r->guard, index);
  return true;
}

void MoveGuardBelow(void* page) {
  Region* r = FindRegion(page);
  if (r == nullptr) return;
  uint32_t index = PageIndex(*r, page);
  if (index == 0) return;
  uint32_t below = index - 1;
  if (TestBit(r->committed, below)) return;
  // The guard bit first: a reader never sees the page as committed with
  // access.
  SetBit(r->guard, below);
  SetBit(r->committed, below);
}

// The pages of one region are walked from the top down.  The guard pages
// released on the way form one run of adjacent pages (each release makes
// the reserved page below the next guard page), made accessible with one
// mprotect.
bool CommitThroughGuard(const void* low, const void* high, const void* line) {
  auto lowest = reinterpret_cast<uintptr_t>(low);
  auto last = reinterpret_cast<uintptr_t>(line);
  auto top = (reinterpret_cast<uintptr_t>(high) - 1) & ~uintptr_t{kPageSize - 1};
  Region* r = FindRegion(reinterpret_cast<void*>(top));
  if (r == nullptr) return false;
  auto base = reinterpret_cast<uintptr_t>(r->base);
  uint32_t runHigh = 0, runLow = 0;
  bool run = false;
  // Commits the run of released guard pages; false when the system refuses.
  auto commitRun = [&]() {
    if (!run) return true;
    run = false;
    if (mprotect(r->base + size_t{runLow} * kPageSize, size_t{runHigh - runLow + 1} * kPageSize,
                 Protection(r->access)) != 0)
      return false;
    for (uint32_t p = runLow; p <= runHigh; ++p) ClearBit(r->guard, p);
    return true;
  };
  for (uint32_t index = PageIndex(*r, reinterpret_cast<void*>(top));; --index) {
    uintptr_t page = base + uintptr_t{index} * kPageSize;
    if (TestBit(r->guard, index)) {
      if (page <= last) {
        commitRun();
        return false;
      }
      if (!run) runHigh = index;
      run = true;
      runLow = index;
      // The page below becomes the guard page, as MoveGuardBelow makes it.
      if (index > 0 && !TestBit(r->committed, index - 1)) {
        SetBit(r->guard, index - 1);
        SetBit(r->committed, index - 1);
      }
    } else if (TestBit(r->committed, index)) {
      if (!commitRun()) return false;
    } else {
      commitRun();
      return false;
    }
    if (page <= lowest) return commitRun();
    if (index == 0) {
      commitRun();
      return false;
    }
  }
}

}  // namespace rt
