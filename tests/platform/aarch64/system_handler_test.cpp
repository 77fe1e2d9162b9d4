// SystemExceptionHandler on AArch64: the record travels in x0 and x0's own
// value waits in the record's frame field; the hand-over block lies just
// below the interrupted stack pointer (no red zone); a floating-point fault
// clears FPSR's cumulative flags and nothing else; the division, which
// cannot trap here, has no completion.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "exceptions/exception_codes.h"
#include "support/fault_support.h"
#include "platform/division_fixup.h"

namespace {

constexpr uint64_t kDisplacedX0 = 0x5151'6262'7373'8484;
constexpr uint32_t kFpsrFlagsAndSaturation = 0x0800'009F;  // every cumulative flag and QC
constexpr uint64_t kFaultState = 0x6100'0000;                // Z, C and DIT

struct Fault {
  rt::ExceptionReportRecord report{};
  rt::ContextRecord context{};
  std::vector<uint64_t> stack = std::vector<uint64_t>(1024, 0);
  uint64_t pc = 0, sp = 0;

  explicit Fault(uint32_t number) {
    report.number = number;
    context.flags = rt::CONTEXT_CONTROL | rt::CONTEXT_INTEGER | rt::CONTEXT_FLOATING_POINT;
    context.x[0] = kDisplacedX0;
    context.sp = sp = reinterpret_cast<uint64_t>(stack.data() + 900);
    context.pc = pc = reinterpret_cast<uint64_t>(&stack);
    context.floatingPoint.fpsr = kFpsrFlagsAndSaturation;
    context.floatingPoint.fpcr = 0x00C0'0000;
    context.pstate = kFaultState;
  }
  int32_t Handle() { return rt::SystemExceptionHandler(&report, nullptr, &context, nullptr); }
  rt::ExceptionRecord* Record() const { return reinterpret_cast<rt::ExceptionRecord*>(context.x[0]); }
};

struct RowCase {
  const char* name;
  uint32_t number;
  uint8_t code, qualifier, severity;
  uint32_t fpsrAfter;
};

class Row : public testing::TestWithParam<RowCase> {};

TEST_P(Row, HandsTheRecordOverInX0BelowTheStackPointer) {
  const RowCase& c = GetParam();
  test::WithSystemHandler([&] {
    Fault f(c.number);
    f.report.parameterCount = 2;
    f.report.parameters[0] = rt::XCPT_READ_ACCESS;
    f.report.parameters[1] = 8;
    ASSERT_EQ(f.Handle(), rt::XCPT_CONTINUE_EXECUTION);
    EXPECT_EQ(f.context.pc, reinterpret_cast<uint64_t>(&rt::ResumeAfterSystemException));
    ASSERT_EQ(f.Record(), &rt::CurrentThreadBlock()->records[0]);
    EXPECT_EQ(reinterpret_cast<uint64_t>(f.Record()->frame), kDisplacedX0);
    EXPECT_EQ(f.Record()->address, reinterpret_cast<const void*>(f.pc));
    EXPECT_EQ(f.Record()->code, c.code);
    EXPECT_EQ(f.Record()->qualifier, c.qualifier);
    EXPECT_EQ(f.Record()->severity, c.severity);
    // The hand-over block, and beside it the processor state of the fault.
    EXPECT_EQ(f.context.sp, f.sp - 32);
    const auto* block = reinterpret_cast<const rt::ResumeHandOver*>(f.context.sp);
    EXPECT_EQ(block->interruptedStack, f.sp);
    EXPECT_EQ(block->lineToRelease, nullptr);
    uint64_t state;
    std::memcpy(&state, reinterpret_cast<const char*>(f.context.sp) + 16, sizeof state);
    EXPECT_EQ(state, kFaultState);
    EXPECT_EQ(f.context.floatingPoint.fpsr, c.fpsrAfter);
    EXPECT_EQ(f.context.floatingPoint.fpcr, 0x00C0'0000u);
    rt::CurrentThreadBlock()->nesting = 0;
  });
}

INSTANTIATE_TEST_SUITE_P(
    Table, Row,
    testing::Values(
        RowCase{"NilRead", rt::XCPT_ACCESS_VIOLATION, 61, 0x31, 1, kFpsrFlagsAndSaturation},
        // Nothing here traps for a division: the report says it cannot be
        // completed, and the address stays.
        RowCase{"IntegerDivideByZero", rt::XCPT_INTEGER_DIVIDE_BY_ZERO, 53, 0x24, 1, kFpsrFlagsAndSaturation},
        RowCase{"FloatDivideByZero", rt::XCPT_FLOAT_DIVIDE_BY_ZERO, 53, 0x24, 1, 0x0800'0000},
        RowCase{"FloatOverflow", rt::XCPT_FLOAT_OVERFLOW, 51, 0, 1, 0x0800'0000},
        RowCase{"FloatInvalid", rt::XCPT_FLOAT_INVALID_OPERATION, 64, 0x32, 1, 0x0800'0000}),
    [](const testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

TEST(SystemHandler, NoDivisionIsCompleted) {
  rt::ContextRecord context{};
  context.pc = 0x1000;
  EXPECT_FALSE(rt::CompleteDivisionByOne(&context));
  EXPECT_EQ(context.pc, 0x1000u);
}

}  // namespace
