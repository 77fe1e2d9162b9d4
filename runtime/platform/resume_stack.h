// Where ResumeAfterSystemException runs, and the program stack's reserve for
// reporting its own exhaustion.
//
// The thread's stack region, from its lower end up:
//   - the lowest page (committed at start-up) and a stop page that is never
//     committed, so that nothing ever runs below the region;
//   - the reserve, kStackReservePages pages, committed only when an exception
//     must be signalled with too little stack left above it;
//   - the line: the lowest page the stack grows into through its guard page.
//     Touching it as the guard page is the stack overflow; it stays a guard
//     page while the overflow is signalled on the reserve, so it catches the
//     next overflow too;
//   - the pages the stack grows through, and the top page.
//
// The resume code is entered with the stack pointer at a hand-over block that
// the handler writes: the interrupted stack pointer (to which it returns) and
// the line page to release when the exception is continued (a continued
// stack overflow goes on into the line and the reserve).
#pragma once

#include <cstdint>

#include "platform/os_exceptions.h"
#include "platform/sanitizer_hooks.h"

namespace rt {

#if defined(RT_ASAN)
inline constexpr uint32_t kStackReservePages = 4;  // instrumented frames are larger
#else
inline constexpr uint32_t kStackReservePages = 3;
#endif
inline constexpr uint32_t kStackFloorPages = 2;  // the lowest page and the stop page

struct ResumeHandOver {
  uint64_t interruptedStack;  // the stack pointer at the fault
  void* lineToRelease;        // committed when the exception is continued, or null
};

// The lower end of the stack that the program may grow into: the line page.
// Null when the thread has no recorded stack.
char* StackLine();

// True when `address` lies in the thread's stack region.
bool OnThreadStack(const void* address);

// Keeps the line a guard page while its overflow is signalled.
void KeepStackLine(void* page);

// Commits the line when a stack overflow is continued.
void ReleaseStackLine(void* page);

// Chooses the stack on which the resume code runs for the interrupted
// context and writes the hand-over block there; the context's stack pointer
// designates it.  The stack is the interrupted one, below its red zone, when
// enough of it is left above the line; otherwise the reserve.  Returns false,
// changing nothing, when neither has room.
bool PlaceResumeStack(ContextRecord* context, void* lineToRelease);

// Makes the context enter `procedure` (which never returns) on a part of the
// thread's stack that is committed and no longer needed, for ending the
// program when an exception cannot be signalled.  Returns false when there
// is none.
bool PlaceEndingCall(ContextRecord* context, void (*procedure)());

// The entry of the resume code: rax = the exception record, whose frame field
// holds rax's own value; rsp = the hand-over block.
extern "C" void ResumeAfterSystemException();

// Which state components the resume code saves with XSAVE (0: FXSAVE only)
// and the size of that area; set when the fault signals are installed.
extern "C" uint64_t rt_resume_xsave_mask;
extern "C" uint64_t rt_resume_xsave_size;

// Detects the floating-point state the resume code must save.
void DetectResumeStateSize();

}  // namespace rt
