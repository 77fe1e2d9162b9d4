// The register table of an x86 architecture (arch/registers.h): where each
// general register lives in the context record and in the signal context.
// The files that x86-64 and i386 share go through it.
#pragma once

#include <cstdint>

#include "arch/context.h"

namespace rt {

struct RegisterPlace {
  uintptr_t ContextRecord::*field;
  int signalSlot;  // the index into mcontext_t's gregs
};

// The general registers' numbers in the processor's encoding (ModRM, REX).
inline constexpr uint8_t kRegisterAx = 0;
inline constexpr uint8_t kRegisterDx = 2;
inline constexpr uint8_t kRegisterSp = 4;
inline constexpr uint8_t kRegisterBp = 5;
inline constexpr uint8_t kRegisterDi = 7;

}  // namespace rt
