// The floating-point state that the resume code of x86-64 saves: XSAVE of
// the x87, SSE, AVX and AVX-512 components the system enables, or FXSAVE.
// CPUID is slow where a hypervisor answers it: detected once, when a fault is
// first continued.

#include "arch/resume_state.h"

#include <cpuid.h>

#include "platform/resume_stack.h"

namespace rt {

uint64_t rt_resume_xsave_mask;
uint64_t rt_resume_xsave_size;  // 0 until detected

namespace {

constexpr uint64_t kSavedComponents = 0xE7;
constexpr uint32_t kOsXsaveBit = 1u << 27;

}  // namespace

uintptr_t ResumeStateSize() { return rt_resume_xsave_size; }

void DetectResumeStateSize() {
  if (rt_resume_xsave_size != 0) return;
  rt_resume_xsave_mask = 0;
  rt_resume_xsave_size = 512;  // FXSAVE's area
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
