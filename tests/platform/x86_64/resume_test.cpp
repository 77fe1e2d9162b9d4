// The resume code: a continued fault resumes with every register, the flags,
// the floating-point state and the red zone as they were; a breakpoint
// changes nothing; debuggers and unwinders walk through the resume frame.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "arch/resume_state.h"
#include "exceptions/exception_codes.h"
#include "platform/machine.h"
#include "resume_support.h"
#include "support/catch.h"

struct RegisterFile {
  uint64_t rax, rbx, rcx, rdx, rsi, rdi, rbp, r8, r9, r10, r11, r12, r13, r14, r15;
  uint64_t flags;
  uint64_t redZoneMismatches;
  uint8_t xmm1[16];
  uint8_t ymm1[32];
  uint16_t fcw;
  uint16_t unused;
  uint32_t mxcsr;
  uint64_t rsp;
};
static_assert(offsetof(RegisterFile, flags) == 120);
static_assert(offsetof(RegisterFile, xmm1) == 136);
static_assert(offsetof(RegisterFile, ymm1) == 152);
static_assert(offsetof(RegisterFile, fcw) == 184);
static_assert(offsetof(RegisterFile, mxcsr) == 188);
static_assert(offsetof(RegisterFile, rsp) == 192);

extern "C" {
RegisterFile rt_test_in, rt_test_out;
void registers_div();
void registers_breakpoint();
void registers_avx_div();
extern const char registers_div_fault[], registers_div_after[], registers_breakpoint_after[];
}

namespace {

constexpr uint64_t kCarry = 1u << 0;
constexpr uint64_t kDirection = 1u << 10;

bool dispatched;  // by ClobberAndDecline, below

// The input of a case, and its outcome cleared.
void FillInput() {
  dispatched = false;
  uint64_t* words = &rt_test_in.rax;
  for (int i = 0; i < 15; ++i) words[i] = 0x0101010101010101ull * static_cast<uint64_t>(i + 1) + 0x1234;
  rt_test_in.r11 = 0;  // the divisor
  for (int i = 0; i < 16; ++i) rt_test_in.xmm1[i] = static_cast<uint8_t>(0x40 + i);
  for (int i = 0; i < 32; ++i) rt_test_in.ymm1[i] = static_cast<uint8_t>(0x80 + i);
  std::memset(&rt_test_out, 0, sizeof rt_test_out);
}

uint32_t Mxcsr() {
  uint32_t word;
  asm volatile("stmxcsr %0" : "=m"(word));
  return word;
}

// A dispatch code that declines the exception after changing what the
// resume code must restore, and after a backtrace from where it runs.  Both
// units round toward zero: the tests check that the case runs otherwise.
constexpr uint16_t kClobberedControlWord = 0x0F7F;
constexpr uint32_t kClobberedMxcsr = 0x7F80;
bool withAvx;
test::Backtrace trace;

void ClobberAndDecline(rt::DispatchContext*) {
  dispatched = true;
  trace.Take();
  uint32_t mxcsr = kClobberedMxcsr;
  rt::LoadFloatingPointControl(kClobberedControlWord);
  asm volatile("ldmxcsr %0\n\tpcmpeqb %%xmm1, %%xmm1" : : "m"(mxcsr) : "xmm1");
  if (withAvx) asm volatile("vpcmpeqb %%ymm1, %%ymm1, %%ymm1" : : : "xmm1");
}

void ExpectGeneralRegisters(uint64_t expectedRax, uint64_t expectedRdx) {
  EXPECT_EQ(rt_test_out.rax, expectedRax);
  EXPECT_EQ(rt_test_out.rdx, expectedRdx);
  const uint64_t* in = &rt_test_in.rax;
  const uint64_t* out = &rt_test_out.rax;
  for (int i = 0; i < 15; ++i)
    if (i != 0 && i != 3) {
      EXPECT_EQ(out[i], in[i]) << "register " << i;
    }
  EXPECT_EQ(rt_test_out.rsp, rt_test_in.rsp);
  EXPECT_EQ(rt_test_out.flags & (kCarry | kDirection), kCarry | kDirection);
  EXPECT_EQ(rt_test_out.redZoneMismatches, 0u);
}

// With the state components found at start-up (XSAVE), and as on a
// processor without XSAVE.
class ResumeWith : public testing::TestWithParam<bool> {};

TEST_P(ResumeWith, AContinuedFaultRestoresEveryRegister) {
  if (!GetParam()) {
    rt::rt_resume_xsave_mask = 0;
    rt::rt_resume_xsave_size = 512;
  }
  test::WithSystemHandler([&] {
    test::ContinueUnhandled();
    FillInput();
    uint16_t controlWord = rt::StoreFloatingPointControl();
    uint32_t mxcsr = Mxcsr();
    ASSERT_NE(controlWord, kClobberedControlWord);
    ASSERT_NE(mxcsr, kClobberedMxcsr);
    test::Caught caught = test::Protect([] { RunCase(registers_div); }, ClobberAndDecline);
    EXPECT_TRUE(dispatched);
    EXPECT_FALSE(caught.taken);
    ExpectGeneralRegisters(rt_test_in.rax, 0);
    EXPECT_EQ(std::memcmp(rt_test_out.xmm1, rt_test_in.xmm1, 16), 0);
    EXPECT_EQ(rt_test_out.fcw, controlWord);
    EXPECT_EQ(rt_test_out.mxcsr, mxcsr);
    EXPECT_EQ(rt::CurrentThreadBlock()->nesting, 0);
  });
}

INSTANTIATE_TEST_SUITE_P(SavedState, ResumeWith, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Xsave" : "FxsaveOnly");
                         });

TEST(Resume, AContinuedFaultRestoresTheUpperHalvesOfTheVectorRegisters) {
  if (!__builtin_cpu_supports("avx")) GTEST_SKIP() << "no AVX";
  withAvx = true;
  test::WithSystemHandler([&] {
    test::ContinueUnhandled();
    FillInput();
    test::Protect([] { RunCase(registers_avx_div); }, ClobberAndDecline);
    EXPECT_TRUE(dispatched);
    EXPECT_EQ(std::memcmp(rt_test_out.ymm1, rt_test_in.ymm1, 32), 0);
  });
}

TEST(Resume, UnwindersWalkFromTheSignallingCodeIntoTheFaultingCode) {
  test::WithSystemHandler([&] {
    test::ContinueUnhandled();
    FillInput();
    test::Protect([] { RunCase(registers_div); }, ClobberAndDecline);
    ASSERT_TRUE(dispatched);
    // The resume frame returns to the continued address, after the division;
    // above it, the compiled procedure that called the faulting code.
    int at = trace.Find(registers_div_after);
    ASSERT_GE(at, 0) << "the faulting code is not in the backtrace";
    EXPECT_TRUE(trace.ReachesAbove(at, KzfRange_RunCase()));
  });
}

TEST(Resume, ABreakpointChangesNothing) {
  test::WithSystemHandler([&] {
    FillInput();
    rt::ThreadBlock* block = rt::CurrentThreadBlock();
    block->records[0].code = 0xEE;
    uint16_t controlWord = rt::StoreFloatingPointControl();
    test::Caught caught = test::Protect([] { RunCase(registers_breakpoint); }, ClobberAndDecline);
    EXPECT_FALSE(dispatched);  // no exception was signalled
    EXPECT_FALSE(caught.taken);
    ExpectGeneralRegisters(rt_test_in.rax, rt_test_in.rdx);
    EXPECT_EQ(std::memcmp(rt_test_out.xmm1, rt_test_in.xmm1, 16), 0);
    EXPECT_EQ(rt_test_out.fcw, controlWord);
    EXPECT_EQ(block->records[0].code, 0xEE);
    EXPECT_EQ(block->nesting, 0);
  });
}

}  // namespace
