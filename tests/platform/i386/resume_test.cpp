// The resume code of i386: a continued fault resumes with every register,
// the flags, the x87 control word, MXCSR and xmm1 as they were (the division
// completed as one by 1, the trap instructions skipped); a breakpoint changes
// nothing; unwinders walk through the resume frame.  The faults are the
// processor's own: #DE, INTO's overflow trap and BOUND's range trap.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "exceptions/exception_codes.h"
#include "support/fault_support.h"
#include "resume_support.h"
#include "platform/machine.h"
#include "support/catch.h"

struct RegisterFile {
  uint32_t eax, ebx, ecx, edx, esi, edi, ebp;
  uint32_t flags;
  uint8_t xmm1[16];
  uint16_t fcw;
  uint16_t unused;
  uint32_t mxcsr;
  uint32_t esp;
};
static_assert(offsetof(RegisterFile, flags) == 28);
static_assert(offsetof(RegisterFile, xmm1) == 32);
static_assert(offsetof(RegisterFile, fcw) == 48);
static_assert(offsetof(RegisterFile, mxcsr) == 52);
static_assert(offsetof(RegisterFile, esp) == 56);

extern "C" {
#define REGISTER_CASE(name)                       \
  void name(RegisterFile* in, RegisterFile* out); \
  extern const char name##_after[];
REGISTER_CASE(registers_div)
REGISTER_CASE(registers_div16)
REGISTER_CASE(registers_div8)
REGISTER_CASE(registers_breakpoint)
REGISTER_CASE(registers_into)
REGISTER_CASE(registers_bound)
#undef REGISTER_CASE
}

namespace {

constexpr uint32_t kSetFlags = 0x0C01;  // overflow, direction, carry

RegisterFile in, out;

void FillInput() {
  uint32_t* words = &in.eax;
  for (int i = 0; i < 7; ++i) words[i] = 0x01010101u * static_cast<uint32_t>(i + 1) + 0x1234;
  in.esi = 0;            // the divisor of the 32- and 16-bit divisions
  in.edx &= 0xFFFF00FF;  // and DH of the 8-bit one
  for (int i = 0; i < 16; ++i) in.xmm1[i] = static_cast<uint8_t>(0x40 + i);
  std::memset(&out, 0, sizeof out);
}

uint32_t Mxcsr() {
  uint32_t word;
  asm volatile("stmxcsr %0" : "=m"(word));
  return word;
}

void (*runCase)(RegisterFile*, RegisterFile*);

void RunSelectedCase() { runCase(&in, &out); }

// A dispatch code that declines the exception after changing what the
// resume code must restore, and after a backtrace from where it runs.  Both
// units round toward zero: the tests check that the case runs otherwise.
constexpr uint16_t kClobberedControlWord = 0x0F7F;
constexpr uint32_t kClobberedMxcsr = 0x7F80;
bool dispatched;
test::Backtrace trace;

void ClobberAndDecline(rt::DispatchContext*) {
  dispatched = true;
  trace.Take();
  uint32_t mxcsr = kClobberedMxcsr;
  rt::LoadFloatingPointControl(kClobberedControlWord);
  asm volatile("ldmxcsr %0\n\tpcmpeqb %%xmm1, %%xmm1" : : "m"(mxcsr) : "xmm1");
}

struct ResumeCase {
  const char* name;
  void (*run)(RegisterFile*, RegisterFile*);
  const char* after;
  uint8_t code;
  bool dispatched;
  uint32_t eaxMask, edxMask;  // the bits of EAX and EDX that the repair keeps
};

class Resume : public testing::TestWithParam<ResumeCase> {};

TEST_P(Resume, AContinuedFaultRestoresEveryRegister) {
  const ResumeCase& c = GetParam();
  test::WithSystemHandler([&] {
    test::ContinueUnhandled();
    FillInput();
    dispatched = false;
    runCase = c.run;
    uint16_t controlWord = rt::StoreFloatingPointControl();
    uint32_t mxcsr = Mxcsr();
    ASSERT_NE(controlWord, kClobberedControlWord);
    ASSERT_NE(mxcsr, kClobberedMxcsr);
    test::Caught caught = test::Protect([] { RunCase(RunSelectedCase); }, ClobberAndDecline);
    EXPECT_EQ(dispatched, c.dispatched);
    EXPECT_FALSE(caught.taken);
    EXPECT_EQ(out.eax, in.eax & c.eaxMask);
    EXPECT_EQ(out.edx, in.edx & c.edxMask);
    EXPECT_EQ(out.ebx, in.ebx);
    EXPECT_EQ(out.ecx, in.ecx);
    EXPECT_EQ(out.esi, in.esi);
    EXPECT_EQ(out.edi, in.edi);
    EXPECT_EQ(out.ebp, in.ebp);
    EXPECT_EQ(out.esp, in.esp);
    EXPECT_EQ(out.flags & kSetFlags, kSetFlags);
    EXPECT_EQ(std::memcmp(out.xmm1, in.xmm1, 16), 0);
    EXPECT_EQ(out.fcw, controlWord);
    EXPECT_EQ(out.mxcsr, mxcsr);
    if (c.dispatched) {
      const rt::ExceptionRecord& record = rt::CurrentThreadBlock()->records[0];
      EXPECT_EQ(record.code, c.code);
      EXPECT_EQ(record.address, static_cast<const void*>(c.after));
      if (c.code == rt::ExcepOrdinalValue) {
        EXPECT_EQ(record.information, static_cast<int32_t>(in.eax));
      }
    }
    EXPECT_EQ(rt::CurrentThreadBlock()->nesting, 0);
  });
}

INSTANTIATE_TEST_SUITE_P(
    Faults, Resume,
    testing::Values(
        // EDX:EAX / 1: EAX keeps the dividend, EDX = 0.
        ResumeCase{"Division", registers_div, registers_div_after, rt::ExcepIllegalValue, true, ~0u, 0},
        // DX:AX / 1: DX = 0, the upper halves stay.
        ResumeCase{"Division16", registers_div16, registers_div16_after, rt::ExcepIllegalValue, true, ~0u,
                   0xFFFF0000},
        // AX / 1: AH = 0.
        ResumeCase{"Division8", registers_div8, registers_div8_after, rt::ExcepIllegalValue, true, 0xFFFF00FF,
                   ~0u},
        ResumeCase{"OverflowTrap", registers_into, registers_into_after, rt::ExcepIntegerOverflow, true, ~0u,
                   ~0u},
        ResumeCase{"BoundTrap", registers_bound, registers_bound_after, rt::ExcepOrdinalValue, true, ~0u,
                   ~0u},
        ResumeCase{"Breakpoint", registers_breakpoint, registers_breakpoint_after, 0, false, ~0u, ~0u}),
    [](const testing::TestParamInfo<ResumeCase>& info) { return std::string(info.param.name); });

TEST(Resume, UnwindersWalkFromTheSignallingCodeIntoTheFaultingCode) {
  test::WithSystemHandler([&] {
    test::ContinueUnhandled();
    FillInput();
    dispatched = false;
    runCase = registers_div;
    test::Protect([] { RunCase(RunSelectedCase); }, ClobberAndDecline);
    ASSERT_TRUE(dispatched);
    // The resume frame returns to the continued address, after the division;
    // above it, the compiled procedure that called the faulting code.
    int at = trace.Find(registers_div_after);
    ASSERT_GE(at, 0) << "the faulting code is not in the backtrace";
    EXPECT_TRUE(trace.ReachesAbove(at, KzfRange_RunCase()));
  });
}

}  // namespace
