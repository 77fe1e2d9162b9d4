// The floating-point unit of AArch64 as the runtime sets it up: FPCR takes
// the rounding control of the x87 control word that the runtime keeps, and
// the exceptions that word unmasks are found in FPSR's cumulative flags.

#include "arch/context.h"
#include "arch/machine.h"
#include "platform/os_exceptions.h"

namespace rt {

namespace {

constexpr uint16_t kResetControlWord = 0x037F;  // every exception masked, rounding to nearest

// x87 exception masks.
constexpr uint16_t kMaskInvalid = 0x01;
constexpr uint16_t kMaskZeroDivide = 0x04;
constexpr uint16_t kMaskOverflow = 0x08;
constexpr uint16_t kMaskUnderflow = 0x10;
constexpr uint16_t kMaskPrecision = 0x20;

constexpr uint32_t kFpsrUnderflow = 1u << 3;
constexpr uint32_t kFpsrInexact = 1u << 4;

// The x87 rounding control (bits 10 and 11: nearest, down, up, toward zero)
// and FPCR's RMode (bits 22 and 23: nearest, up, down, toward zero).
constexpr unsigned kX87RoundingShift = 10;
constexpr unsigned kFpcrRoundingShift = 22;
constexpr uint64_t kFpcrRounding = uint64_t{3} << kFpcrRoundingShift;
constexpr uint64_t kFpcrFromX87Rounding[4] = {0, 2, 1, 3};

uint64_t ReadFpcr() {
  uint64_t value;
  asm volatile("mrs %0, fpcr" : "=r"(value));
  return value;
}
void WriteFpcr(uint64_t value) { asm volatile("msr fpcr, %0" : : "r"(value)); }
uint64_t ReadFpsr() {
  uint64_t value;
  asm volatile("mrs %0, fpsr" : "=r"(value));
  return value;
}
void WriteFpsr(uint64_t value) { asm volatile("msr fpsr, %0" : : "r"(value)); }

}  // namespace

uint16_t floatingPointControlWord = kResetControlWord;

uint16_t ResetFloatingPointUnit() {
  WriteFpcr(0);
  WriteFpsr(0);
  floatingPointControlWord = kResetControlWord;
  return kResetControlWord;
}

void LoadFloatingPointControl(uint16_t word) {
  floatingPointControlWord = word;
  uint64_t rounding = kFpcrFromX87Rounding[(word >> kX87RoundingShift) & 3] << kFpcrRoundingShift;
  WriteFpcr((ReadFpcr() & ~kFpcrRounding) | rounding);
}

uint32_t TakePendingFloatingFault() {
  uint64_t fpsr = ReadFpsr();
  if ((fpsr & kFpsrExceptionFlags) == 0) return 0;
  WriteFpsr(fpsr & ~uint64_t{kFpsrExceptionFlags});
  uint16_t masks = floatingPointControlWord;
  if ((fpsr & kFpsrInvalid) && !(masks & kMaskInvalid)) return XCPT_FLOAT_INVALID_OPERATION;
  if ((fpsr & kFpsrDivideByZero) && !(masks & kMaskZeroDivide)) return XCPT_FLOAT_DIVIDE_BY_ZERO;
  if ((fpsr & kFpsrOverflow) && !(masks & kMaskOverflow)) return XCPT_FLOAT_OVERFLOW;
  if ((fpsr & kFpsrUnderflow) && !(masks & kMaskUnderflow)) return XCPT_FLOAT_UNDERFLOW;
  if ((fpsr & kFpsrInexact) && !(masks & kMaskPrecision)) return XCPT_FLOAT_INEXACT_RESULT;
  return 0;
}

}  // namespace rt
