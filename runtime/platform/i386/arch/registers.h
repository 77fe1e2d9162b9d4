// Where each general register of i386 lives: its field in the context record
// and its slot in the signal context's register array (x86/register_place.h).
#pragma once

#include <ucontext.h>

#include "platform/x86/register_place.h"

namespace rt {

// In the processor's encoding order (ModRM): eax, ecx, edx, ebx, esp, ebp,
// esi, edi.
inline constexpr RegisterPlace kGeneralRegisters[] = {
    {&ContextRecord::eax, REG_EAX}, {&ContextRecord::ecx, REG_ECX}, {&ContextRecord::edx, REG_EDX},
    {&ContextRecord::ebx, REG_EBX}, {&ContextRecord::esp, REG_ESP}, {&ContextRecord::ebp, REG_EBP},
    {&ContextRecord::esi, REG_ESI}, {&ContextRecord::edi, REG_EDI},
};
inline constexpr RegisterPlace kInstructionPointer = {&ContextRecord::eip, REG_EIP};
inline constexpr RegisterPlace kFlagsRegister = {&ContextRecord::eflags, REG_EFL};

}  // namespace rt
