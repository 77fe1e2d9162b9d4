// Where ResumeAfterSystemException runs.
//
// The resume code is entered with the stack pointer at a hand-over block that
// the handler writes: the interrupted stack pointer (to which it returns) and
// the line to release when the exception is continued (a continued stack
// overflow goes on into its line).  The block lies below the interrupted
// code's red zone when enough of its stack is left; on the runtime's stack
// (runtime_stack.h) for an overflow of the thread's stack or a fault with too
// little of it left above the line; on the runtime stack's reserve for an
// overflow of the runtime stack itself.
#pragma once

#include <cstdint>

#include "platform/os_exceptions.h"
#include "platform/runtime_stack.h"
#include "platform/stack_line.h"

namespace rt {

struct ResumeHandOver {
  uintptr_t interruptedStack;  // the stack pointer at the fault
  void* lineToRelease;        // committed when the exception is continued, or null
};

// True when the line page `page`, touched as the guard page, is the overflow
// of the thread's stack or of the runtime's.
bool IsStackLine(const void* page);

// Where the resume code runs, and whether it can return.
enum class ResumePlacement {
  Returning,     // placed; continued, the exception returns to the interrupted code
  NotReturning,  // placed, but the way back has no room on the interrupted stack: the
                 // exception cannot be continued
  NoRoom,        // no stack has room for the resume code; nothing is changed
};

// Chooses the stack on which the resume code runs for the interrupted
// context and writes the hand-over block there; the context's stack pointer
// designates it.  What the way back writes below the interrupted stack
// pointer (kExitBytesBelowStack) is committed through the guard page; when it
// lies in the thread's armed line, the line is released with the continued
// exception (as a continued overflow releases it); below the line it cannot
// be written.
ResumePlacement PlaceResumeStack(ContextRecord* context, void* lineToRelease);

// Makes the context enter `procedure` (which never returns) at the top of the
// runtime stack, where nothing is needed any more, for ending the program
// when an exception cannot be signalled.  Returns false when there is no
// runtime stack.
bool PlaceEndingCall(ContextRecord* context, void (*procedure)());

// The entry of the resume code (resume.S of each architecture): the hand-over
// register (ContextHandOver) = the exception record, whose frame field holds
// that register's own value; the stack pointer = the hand-over block.
extern "C" void ResumeAfterSystemException();

// Writes beside the hand-over block `block`, between it and the interrupted
// stack pointer (where nothing that runs before the resume code can
// overwrite it), what only the fault's context knows (x86/resume_frame.cpp:
// nothing; aarch64/resume_return.cpp: the processor state that the way back
// installs).
void PresetResumeFrame(char* block, const ContextRecord& context);

// The floating-point state the resume code saves (x86_64/resume_state.cpp;
// fixed_resume_state.cpp where it does not depend on the processor):
// detected once, at the first fault that is continued (PlaceResumeStack),
// not at every start, since detecting it can be slow (CPUID where a
// hypervisor answers it); later calls return at once.  Its size in bytes
// once detected.
void DetectResumeStateSize();
uintptr_t ResumeStateSize();

}  // namespace rt
