// The processor, as the rest of the runtime may see it.  Each architecture's
// folder (platform/<arch>/, chosen by the build) provides:
//
//   arch/machine.h       kRedZone, kFrameAddressToTop, kEntryStackOffset,
//                        kSixtyFourBitCode (x86 only), MachineStackPointer(),
//                        MachineBreakpoint(argument), ResetFloatingPointUnit(),
//                        LoadFloatingPointControl(word), StoreFloatingPointControl()
//   arch/context.h       ContextRecord, CONTEXT_* groups and the accessors
//                        Context{Instruction,Stack,Frame,HandOver}, their setters
//                        and ClearFloatingPointState
//   arch/jump_buffer.h   JumpBuffer and JumpStackPointer
//   arch/resume_layout.h the figures shared by resume.S and resume_stack.cpp
//   context.S            rt_capture_jump_point (and kz_capture_jump_point),
//                        rt_jump_to_point, rt_call_on_stack
//   resume.S             ResumeAfterSystemException
//   resume_state.cpp     DetectResumeStateSize, ResumeStateSize
//   signal_context.cpp   what platform/signal_context.h declares
//   trap_repairs.cpp     CompleteDivisionByOne and what platform/trap_repairs.h
//                        declares
#pragma once

#include "arch/machine.h"
