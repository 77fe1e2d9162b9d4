// The processor, as the rest of the runtime may see it, and what each
// architecture's folder (platform/<arch>/, chosen by the build) must provide.
// The checks below fail the build of an architecture whose headers miss a
// name or give it another type.  The out-of-line part is declared in the
// shared headers and defined by the architecture's files (the link fails
// without them):
//
//   context.S            rt_capture_jump_point, kz_capture_jump_point,
//                        rt_jump_to_point, rt_call_on_stack (jump.h)
//   resume.S             ResumeAfterSystemException (resume_stack.h)
//   PresetResumeFrame, DetectResumeStateSize, ResumeStateSize (resume_stack.h)
//   ContextFromSignal, ContextToSignal, ReadMachineFault, FloatingFaultNumber,
//   DebuggerTrapArgument and, with RT_BREAKPOINT_STOPS_AT_TRAP,
//   StepOverBreakpoint (signal_context.h)
//   CompleteDivisionByOne (division_fixup.h), SkipOverflowTrap and
//   SkipBoundInstruction (trap_repairs.h)
#pragma once

#include <cstdint>
#include <type_traits>

#include "arch/context.h"
#include "arch/jump_buffer.h"
#include "arch/machine.h"
#include "arch/resume_layout.h"

namespace rt::machine_manifest {

template <typename Name, typename Wanted>
inline constexpr bool kIs = std::is_same_v<std::remove_cv_t<Name>, Wanted>;

// arch/machine.h: the stack's geometry.
static_assert(kIs<decltype(kRedZone), uintptr_t>, "kRedZone: the bytes below the stack pointer that leaf code uses");
static_assert(kIs<decltype(kFrameAddressToTop), uintptr_t>,
              "kFrameAddressToTop: from a machine frame address to its canonical frame address (0: none fixed)");
static_assert(kIs<decltype(kEntryStackOffset), uintptr_t>,
              "kEntryStackOffset: a procedure's first stack pointer below an aligned top");
static_assert(kIs<decltype(&MachineStackPointer), char* (*)()>, "MachineStackPointer()");
#if defined(__x86_64__) || defined(__i386__)
static_assert(kIs<decltype(kSixtyFourBitCode), bool>, "kSixtyFourBitCode: how x86 instructions are decoded");
#endif

// arch/machine.h: the debugger trap and the floating-point unit.
static_assert(kIs<decltype(&MachineBreakpoint), void (*)(void*)>, "MachineBreakpoint(argument)");
static_assert(kIs<decltype(&ResetFloatingPointUnit), uint16_t (*)()>,
              "ResetFloatingPointUnit(): the control word of a reset unit");
static_assert(kIs<decltype(&LoadFloatingPointControl), void (*)(uint16_t)>, "LoadFloatingPointControl(word)");
static_assert(kIs<decltype(&StoreFloatingPointControl), uint16_t (*)()>, "StoreFloatingPointControl()");
static_assert(kIs<decltype(&TakePendingFloatingFault), uint32_t (*)()>,
              "TakePendingFloatingFault(): the exception number of a pending unmasked exception, or 0");

// arch/context.h: the context record and its accessors.
static_assert(std::is_trivially_copyable_v<ContextRecord> && std::is_trivially_copyable_v<FloatingPointState>);
static_assert(kIs<decltype(ContextRecord::flags), uint32_t>, "ContextRecord::flags: the CONTEXT_* groups held");
static_assert(kIs<decltype(ContextRecord::floatingPoint), FloatingPointState>);
static_assert(kIs<decltype(&ContextInstruction), uintptr_t (*)(const ContextRecord&)>);
static_assert(kIs<decltype(&SetContextInstruction), void (*)(ContextRecord*, uintptr_t)>);
static_assert(kIs<decltype(&ContextStack), uintptr_t (*)(const ContextRecord&)>);
static_assert(kIs<decltype(&SetContextStack), void (*)(ContextRecord*, uintptr_t)>);
static_assert(kIs<decltype(&ContextFrame), uintptr_t (*)(const ContextRecord&)>);
static_assert(kIs<decltype(&ContextHandOver), uintptr_t (*)(const ContextRecord&)>,
              "ContextHandOver: the register in which the exception record reaches the resume code");
static_assert(kIs<decltype(&SetContextHandOver), void (*)(ContextRecord*, uintptr_t)>);
static_assert(kIs<decltype(&ClearFloatingPointState), void (*)(ContextRecord*)>);

// arch/jump_buffer.h: the jump point that context.S captures.
static_assert(std::is_trivially_copyable_v<JumpBuffer>);
static_assert(kIs<decltype(&JumpStackPointer), const char* (*)(const JumpBuffer&)>);

// arch/resume_layout.h: the figures that resume.S shares with the C++ that
// places it (platform/resume_layout.h reads them).
#if !defined(RT_RECORD_ADDRESS) || !defined(RT_RECORD_FRAME) || !defined(RT_EXIT_BYTES) ||        \
    !defined(RT_HAND_OVER_GAP) || !defined(RT_HAND_OVER_SPAN) || !defined(RT_RESUME_FRAME_BYTES) || \
    !defined(RT_LARGEST_SAVED_STATE)
#error "arch/resume_layout.h misses one of the resume code's figures"
#endif

}  // namespace rt::machine_manifest
