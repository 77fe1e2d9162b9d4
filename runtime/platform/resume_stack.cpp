#include "platform/resume_stack.h"

#include <cpuid.h>

#include "platform/memory_map.h"
#include "platform/os_services.h"
#include "platform/thread_info.h"

extern "C" {
uint64_t rt_resume_xsave_mask;
uint64_t rt_resume_xsave_size = 512;
}

namespace rt {

namespace {

constexpr uintptr_t kPage = kPageSize;
// Between the interrupted stack pointer and the hand-over block: the red
// zone of the interrupted code and the return slot that the resume code
// writes just below it on the way back.
constexpr uintptr_t kHandOverGap = 152;
// The resume code's own frame without its floating-point area: the hand-over
// block, the return slot, the frame pointer, the flags, fifteen registers and
// the alignment of the area.
constexpr uintptr_t kResumeFrameBytes = 16 + 8 + 8 + 8 + 15 * 8 + 63;
// The least room below the resume frame in which signalling is worth trying.
constexpr uintptr_t kSignallingRoom = 1024;
// x87, SSE, AVX and the AVX-512 components.
constexpr uint64_t kSavedComponents = 0xE7;
constexpr uint32_t kOsXsaveBit = 1u << 27;

struct StackGeometry {
  char* lower;          // the region's lower end
  char* upper;          // its upper end
  char* reserveBottom;  // above the lowest page and the stop page
  char* line;           // above the reserve
};

bool Geometry(StackGeometry* geometry) {
  const ThreadInfo& info = CurrentThreadInfo();
  if (info.stackLower == nullptr) return false;
  geometry->lower = info.stackLower;
  geometry->upper = info.stackUpper;
  geometry->reserveBottom = info.stackLower + kStackFloorPages * kPage;
  geometry->line = geometry->reserveBottom + kStackReservePages * kPage;
  return geometry->line < geometry->upper;
}

char* PageOf(const void* address) {
  return reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(address) & ~(kPage - 1));
}

char* AlignDown16(char* address) {
  return reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(address) & ~uintptr_t{15});
}

uintptr_t ResumeNeeds() { return kResumeFrameBytes + rt_resume_xsave_size + kSignallingRoom; }

// Grows the stack through its guard pages until [low, high) is committed, as
// touching it in order would; false when that would take the line or a page
// that the stack cannot grow into.
bool GrowStackDownTo(char* low, char* high, const StackGeometry& geometry) {
  for (char* page = PageOf(high - 1);; page -= kPage) {
    switch (QueryPage(page)) {
      case PageState::Committed:
        break;
      case PageState::Guard:
        if (page == geometry.line || !ReleaseGuardPage(page)) return false;
        MoveGuardBelow(page);
        break;
      default:
        return false;
    }
    if (page <= low) return true;
  }
}

bool CommitReserve(const StackGeometry& geometry) {
  return DosSetMem(geometry.reserveBottom, kStackReservePages * kPage, PAG_COMMIT | PAG_DEFAULT) == NO_ERROR;
}

// Written without instrumentation: the block lies in stack memory below the
// interrupted stack pointer, which no frame owns.
void WriteHandOver(char* block, uint64_t interruptedStack, void* lineToRelease) {
  asm volatile("movq %1, (%0)\n\tmovq %2, 8(%0)" : : "r"(block), "r"(interruptedStack), "r"(lineToRelease)
               : "memory");
}

}  // namespace

char* StackLine() {
  StackGeometry geometry;
  return Geometry(&geometry) ? geometry.line : nullptr;
}

bool OnThreadStack(const void* address) {
  const ThreadInfo& info = CurrentThreadInfo();
  auto* at = static_cast<const char*>(address);
  return info.stackLower != nullptr && at >= info.stackLower && at < info.stackUpper;
}

void KeepStackLine(void* page) { DosSetMem(page, kPage, PAG_READ | PAG_WRITE | PAG_GUARD); }

void ReleaseStackLine(void* page) { DosSetMem(page, kPage, PAG_COMMIT | PAG_DEFAULT); }

bool PlaceResumeStack(ContextRecord* context, void* lineToRelease) {
  char* interrupted = reinterpret_cast<char*>(context->rsp);
  char* block = AlignDown16(interrupted - kHandOverGap);
  StackGeometry geometry;
  if (Geometry(&geometry) && interrupted > geometry.lower && interrupted <= geometry.upper) {
    uintptr_t needs = ResumeNeeds();
    if (interrupted < geometry.line) {
      // Already on the reserve: an exception while one is signalled there.
      if (block < geometry.reserveBottom + needs) return false;
    } else if (lineToRelease != nullptr || block < geometry.line + kPage + needs ||
               !GrowStackDownTo(block - needs, interrupted, geometry)) {
      // Too little stack above the line: the reserve.
      if (!CommitReserve(geometry)) return false;
      block = geometry.line - 16;
    }
  }
  WriteHandOver(block, context->rsp, lineToRelease);
  context->rsp = reinterpret_cast<uint64_t>(block);
  return true;
}

bool PlaceEndingCall(ContextRecord* context, void (*procedure)()) {
  StackGeometry geometry;
  if (!Geometry(&geometry)) return false;
  char* page = geometry.line + kPage;
  if (page + kPage > geometry.upper || QueryPage(page) != PageState::Committed) return false;
  // As on entry after a call: the return slot (never used) on top.
  char* slot = page + kPage - 16 - 8;
  WriteHandOver(slot, 0, nullptr);
  context->rsp = reinterpret_cast<uint64_t>(slot);
  context->rip = reinterpret_cast<uint64_t>(procedure);
  return true;
}

void DetectResumeStateSize() {
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & kOsXsaveBit)) return;
  uint32_t low, high;
  asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  uint64_t mask = ((uint64_t{high} << 32) | low) & kSavedComponents;
  uint64_t size = 512 + 64;  // the legacy area and the header
  for (unsigned component = 2; component < 8; ++component) {
    if (!(mask & (uint64_t{1} << component))) continue;
    __cpuid_count(0xD, component, a, b, c, d);
    if (b + a > size) size = b + a;
  }
  rt_resume_xsave_mask = mask;
  rt_resume_xsave_size = size;
}

}  // namespace rt
