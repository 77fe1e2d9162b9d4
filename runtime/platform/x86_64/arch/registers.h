// Where each general register of x86-64 lives: its field in the context
// record and its slot in the signal context's register array (x86/register_place.h).
#pragma once

#include <ucontext.h>

#include "platform/x86/register_place.h"

namespace rt {

// In the processor's encoding order (ModRM and REX): ax, cx, dx, bx, sp,
// bp, si, di, then r8 to r15.
inline constexpr RegisterPlace kGeneralRegisters[] = {
    {&ContextRecord::rax, REG_RAX}, {&ContextRecord::rcx, REG_RCX}, {&ContextRecord::rdx, REG_RDX},
    {&ContextRecord::rbx, REG_RBX}, {&ContextRecord::rsp, REG_RSP}, {&ContextRecord::rbp, REG_RBP},
    {&ContextRecord::rsi, REG_RSI}, {&ContextRecord::rdi, REG_RDI}, {&ContextRecord::r8, REG_R8},
    {&ContextRecord::r9, REG_R9},   {&ContextRecord::r10, REG_R10}, {&ContextRecord::r11, REG_R11},
    {&ContextRecord::r12, REG_R12}, {&ContextRecord::r13, REG_R13}, {&ContextRecord::r14, REG_R14},
    {&ContextRecord::r15, REG_R15},
};
inline constexpr RegisterPlace kInstructionPointer = {&ContextRecord::rip, REG_RIP};
inline constexpr RegisterPlace kFlagsRegister = {&ContextRecord::rflags, REG_EFL};

}  // namespace rt
