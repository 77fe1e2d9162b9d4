// The resume code of AArch64: a continued fault resumes with every general
// register (x16, x17 and x30 too, which no branch back could keep), NZCV,
// FPSR, FPCR and the vector registers as they were; a breakpoint changes
// nothing; unwinders walk through the resume frame.

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "exceptions/exception_codes.h"
#include "resume_support.h"
#include "support/catch.h"
#include "support/continuing_raises.h"

struct RegisterFile {
  uint64_t x[31];
  uint64_t nzcv, sp, fpsr, fpcr, unused;
  uint8_t q[32][16];
};
static_assert(offsetof(RegisterFile, nzcv) == 248);
static_assert(offsetof(RegisterFile, sp) == 256);
static_assert(offsetof(RegisterFile, fpsr) == 264);
static_assert(offsetof(RegisterFile, fpcr) == 272);
static_assert(offsetof(RegisterFile, q) == 288);

extern "C" {
RegisterFile rt_test_in, rt_test_out;
void registers_access();
void registers_breakpoint();
extern const char registers_access_fault[];
}

namespace {

constexpr uint64_t kFlagsNC = 0xA000'0000;         // N and C
constexpr uint64_t kFpsrInexactOverflow = 0x14;    // cumulative flags left set
constexpr uint64_t kFpcrRoundTowardZero = 3u << 22;
constexpr int kAddressRegister = 17;

void* page;

uint64_t Fpcr() {
  uint64_t value;
  asm volatile("mrs %0, fpcr" : "=r"(value));
  return value;
}

void FillInput() {
  for (int i = 0; i < 31; ++i) rt_test_in.x[i] = 0x0101'0101'0101'0101ull * static_cast<uint64_t>(i + 1) + 0x1234;
  rt_test_in.x[kAddressRegister] = reinterpret_cast<uint64_t>(page);
  rt_test_in.nzcv = kFlagsNC;
  rt_test_in.fpsr = kFpsrInexactOverflow;
  for (int n = 0; n < 32; ++n)
    for (int b = 0; b < 16; ++b) rt_test_in.q[n][b] = static_cast<uint8_t>(n * 16 + b);
  std::memset(&rt_test_out, 0, sizeof rt_test_out);
}

// A dispatch code that makes the page readable, so that the continued load
// succeeds, and declines the exception after changing what the resume code
// must restore, and after a backtrace from where it runs.
bool dispatched;
test::Backtrace trace;

void ReleaseClobberAndDecline(rt::DispatchContext*) {
  dispatched = true;
  trace.Take();
  mprotect(page, rt::kPageSize, PROT_READ);
  asm volatile(
      "msr fpcr, %0\n\t"
      "movi v1.16b, #0xff\n\t"
      "movi v8.16b, #0xff\n\t"
      "movi v31.16b, #0xff\n\t"
      "msr fpsr, xzr\n\t"
      "cmp xzr, xzr"
      :
      : "r"(kFpcrRoundTowardZero)
      : "v1", "v8", "v31", "cc");
}

class Resume : public testing::Test {
 protected:
  void SetUp() override {
    page = mmap(nullptr, rt::kPageSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(page, MAP_FAILED);
    dispatched = false;
    FillInput();
  }
  void TearDown() override { munmap(page, rt::kPageSize); }

  static void ExpectEveryRegister() {
    for (int i = 0; i < 31; ++i) EXPECT_EQ(rt_test_out.x[i], rt_test_in.x[i]) << "x" << i;
    EXPECT_EQ(rt_test_out.sp, rt_test_in.sp);
    EXPECT_EQ(rt_test_out.nzcv, kFlagsNC);
    EXPECT_EQ(rt_test_out.fpsr, kFpsrInexactOverflow);
    for (int n = 0; n < 32; ++n) EXPECT_EQ(std::memcmp(rt_test_out.q[n], rt_test_in.q[n], 16), 0) << "q" << n;
  }
};

// The access violation runs again when continued, so only a debugger
// continues it: the stand-in that takes the trap.
TEST_F(Resume, AContinuedFaultRestoresEveryRegister) {
  test::WithSystemHandler([&] {
    test::ContinuingRaises debugger;
    uint64_t fpcr = Fpcr();
    test::Caught caught = test::Protect([] { RunCase(registers_access); }, ReleaseClobberAndDecline);
    EXPECT_TRUE(dispatched);
    EXPECT_FALSE(caught.taken);
    ExpectEveryRegister();
    EXPECT_EQ(rt_test_out.fpcr, fpcr);
    const rt::ExceptionRecord& record = rt::CurrentThreadBlock()->records[0];
    EXPECT_EQ(record.code, rt::ExcepAccessViolation);
    EXPECT_EQ(record.information, static_cast<int32_t>(reinterpret_cast<uintptr_t>(page)));
    EXPECT_EQ(record.address, static_cast<const void*>(registers_access_fault));
    EXPECT_EQ(rt::CurrentThreadBlock()->nesting, 0);
  });
}

TEST_F(Resume, UnwindersWalkFromTheSignallingCodeIntoTheFaultingCode) {
  test::WithSystemHandler([&] {
    test::ContinuingRaises debugger;
    test::Protect([] { RunCase(registers_access); }, ReleaseClobberAndDecline);
    ASSERT_TRUE(dispatched);
    // The resume frame returns to the faulting load, which runs again;
    // above it, the compiled procedure that called the faulting code.
    int at = trace.Find(registers_access_fault);
    ASSERT_GE(at, 0) << "the faulting code is not in the backtrace";
    EXPECT_TRUE(trace.ReachesAbove(at, KzfRange_RunCase()));
  });
}

TEST_F(Resume, ABreakpointChangesNothing) {
  test::WithSystemHandler([&] {
    rt::ThreadBlock* block = rt::CurrentThreadBlock();
    block->records[0].code = 0xEE;
    uint64_t fpcr = Fpcr();
    test::Caught caught = test::Protect([] { RunCase(registers_breakpoint); }, ReleaseClobberAndDecline);
    EXPECT_FALSE(dispatched);  // no exception was signalled
    EXPECT_FALSE(caught.taken);
    ExpectEveryRegister();
    EXPECT_EQ(rt_test_out.fpcr, fpcr);
    EXPECT_EQ(block->records[0].code, 0xEE);
    EXPECT_EQ(block->nesting, 0);
  });
}

}  // namespace
