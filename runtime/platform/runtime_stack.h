// The runtime's own stack: where an exception of the thread's stack is
// signalled when that stack has no room left for it, its overflow above all.
// It is reserved once, at start-up, outside the thread's 64 KB region, so the
// room for reporting an overflow does not come out of the program's share.
//
// Its pages are laid out in stack_geometry.h: a stop page, the reserve on
// which the exhaustion of this stack itself is signalled (a nested
// exception), its line, and the pages on which signalling starts from the
// top down.
//
// The stack is in use only while an exception of the thread's stack is
// signalled there: every way back to the thread's stack (the exception
// continued, a handler taking it, a non-local exit, Halt) leaves it empty.
#pragma once

#include <cstdint>

#include "platform/os_services.h"
#include "platform/stack_geometry.h"

namespace rt {

struct RuntimeStack {
  char* lower;          // the stop page
  char* reserveBottom;  // above it
  char* line;           // above the reserve
  char* upper;
};

// Reserves the calling thread's runtime stack; later calls change nothing.
// The result is the memory services' code when they refuse.
ApiRet ReserveRuntimeStack();

// Reserves the calling thread's own stack, kProgramStackPieces, and, when
// the thread has none yet, its runtime stack right below it in the same
// region: one reservation for both.  `*programLower` is the lower end of
// the thread's own stack.  The result is the memory services' code when
// they refuse; the thread then has no new stack.
ApiRet ReserveThreadStacks(char** programLower);

// The thread's runtime stack; false when it has none.
bool CurrentRuntimeStack(RuntimeStack* stack);

// True when `address` lies on the thread's runtime stack.
bool OnRuntimeStack(const void* address);

// Prepares the runtime stack for signalling an exception of the thread's
// stack, interrupted at `leftAt`: re-arms its line, forgets what earlier
// signalling left there, and records `leftAt`.  Returns where the signalling
// starts (16-byte aligned), or null without a runtime stack.  Called from the
// fault handler.
char* EnterRuntimeStackFrom(char* leftAt);

// On the runtime stack, around the signalling of an exception of the thread's
// stack: tells the sanitizers that the thread runs here, and that it goes
// back to the thread's stack at `to` (the interrupted stack pointer, or the
// target of a jump; below `to` nothing of the thread's stack is live).
void AnnounceRuntimeStack();
void AnnounceReturnToThreadStack(const void* to);

// The stack level `level` as the frames at `other` see it: while an
// exception of the thread's stack is signalled on the runtime stack, a level
// there lies below everything still live on the thread's stack, whose lowest
// live address is where it was left.  Handler lists and the stack ranges
// that a non-local exit discards compare addresses through this.
void* StackLevelSeenFrom(const void* level, const void* other);

}  // namespace rt
