// Which register groups a context record (arch/context.h) holds, in its
// flags: the same bits on every architecture.
#pragma once

#include <cstdint>

namespace rt {

// The instruction, stack and frame pointers and the flags (on AArch64 the
// link register and the processor state too).
inline constexpr uint32_t CONTEXT_CONTROL = 0x01;
inline constexpr uint32_t CONTEXT_INTEGER = 0x02;  // the other general registers
inline constexpr uint32_t CONTEXT_SEGMENTS = 0x04;  // never set: no segment registers are kept
// The floating-point state (x86-64: the FXSAVE image; i386: the FSAVE image;
// AArch64: FPSR, FPCR and the vector registers).
inline constexpr uint32_t CONTEXT_FLOATING_POINT = 0x08;

}  // namespace rt
