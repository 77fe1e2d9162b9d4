// Integer division by zero: the division continued as a division by one in
// every operand form (the decoder's own cases: x86/instruction_decode_test).

#include <gtest/gtest.h>

#include <cstdint>

#include "exceptions/exception_codes.h"
#include "support/fault_support.h"
#include "platform/division_fixup.h"

namespace {

// The cases of division_cases.S.
#define DIVISION_CASE(name)              \
  extern "C" void name(uint64_t* state); \
  extern "C" const char name##_fault[], name##_end[];
DIVISION_CASE(div_r32)
DIVISION_CASE(idiv_r64_rex)
DIVISION_CASE(div_r8_rex)
DIVISION_CASE(div_r8_high)
DIVISION_CASE(idiv_r16_rex)
DIVISION_CASE(div_m32_sib_disp8)
DIVISION_CASE(idiv_m64_sib_disp32)
DIVISION_CASE(div_m64_rip)
DIVISION_CASE(idiv_m32_segment)
DIVISION_CASE(idiv_m8_disp32)
DIVISION_CASE(div_r64_size_and_rex)
DIVISION_CASE(div_r16_rex_not_last)
DIVISION_CASE(idiv_quotient_overflow)

struct ContinuedCase {
  const char* name;
  void (*run)(uint64_t* state);
  const char* end;
  uint64_t rax, rdx;                  // before
  uint64_t expectedRax, expectedRdx;  // after the continued division
};

class ContinuedDivision : public testing::TestWithParam<ContinuedCase> {};

RT_PROCEDURE void RunCase(const ContinuedCase& c, uint64_t* state) {
  RT_ENTER(frame, rt::kStandardMarker);
  c.run(state);
  RT_LEAVE(frame);
}

TEST_P(ContinuedDivision, GivesTheDividendAndRemainderZero) {
  const ContinuedCase& c = GetParam();
  test::WithSystemHandler([&] {
    test::ContinueUnhandled();
    uint64_t state[2] = {c.rax, c.rdx};
    RunCase(c, state);
    EXPECT_EQ(state[0], c.expectedRax) << std::hex << state[0];
    EXPECT_EQ(state[1], c.expectedRdx) << std::hex << state[1];
    const rt::ExceptionRecord& record = rt::CurrentThreadBlock()->records[0];
    EXPECT_EQ(record.code, rt::ExcepIllegalValue);
    EXPECT_EQ(record.qualifier, rt::ExcepDivZero);
    EXPECT_EQ(record.severity, 0);
    EXPECT_EQ(record.information, 0);
    // Completed: the record's address lies after the instruction.
    EXPECT_EQ(record.address, static_cast<const void*>(c.end));
    EXPECT_EQ(rt::CurrentThreadBlock()->nesting, 0);
  });
}

constexpr uint64_t kHigh = 0xAAAA'BBBB'0000'0000;

INSTANTIATE_TEST_SUITE_P(
    Forms, ContinuedDivision,
    testing::Values(
        // 32 bits: EDX:EAX; the results clear the upper halves.
        ContinuedCase{"r32", div_r32, div_r32_end, kHigh | 1234, kHigh, 1234, 0},
        ContinuedCase{"m32_sib_disp8", div_m32_sib_disp8, div_m32_sib_disp8_end, kHigh | 0xFFFFFFF9,
                      kHigh | 0xFFFFFFFF, 0xFFFFFFF9, 0},
        // The processor raises the same fault when the quotient does not fit.
        ContinuedCase{"quotient_overflow", idiv_quotient_overflow, idiv_quotient_overflow_end, kHigh | 0x80000000,
                      0xFFFFFFFF, 0x80000000, 0},
        ContinuedCase{"m32_segment", idiv_m32_segment, idiv_m32_segment_end, 0xFFFFFFF9, 0xFFFFFFFF,
                      0xFFFFFFF9, 0},
        // 64 bits: RDX:RAX.
        ContinuedCase{"r64_rex", idiv_r64_rex, idiv_r64_rex_end, 0xFFFFFFFFFFFFFF85, ~uint64_t{0},
                      0xFFFFFFFFFFFFFF85, 0},
        ContinuedCase{"m64_sib_disp32", idiv_m64_sib_disp32, idiv_m64_sib_disp32_end, 77, 0, 77, 0},
        ContinuedCase{"m64_rip", div_m64_rip, div_m64_rip_end, 0x123456789, 0, 0x123456789, 0},
        ContinuedCase{"r64_size_and_rex", div_r64_size_and_rex, div_r64_size_and_rex_end, 0x1'0000'0005, 0,
                      0x1'0000'0005, 0},
        // 16 bits: DX:AX; the rest of the registers stays.
        ContinuedCase{"r16_rex", idiv_r16_rex, idiv_r16_rex_end, kHigh | 0x1234'FFF9, kHigh | 0x5678'FFFF,
                      kHigh | 0x1234'FFF9, kHigh | 0x5678'0000},
        ContinuedCase{"r16_rex_not_last", div_r16_rex_not_last, div_r16_rex_not_last_end, kHigh | 0x0042,
                      kHigh | 0x0001, kHigh | 0x0042, kHigh},
        // 8 bits: AX; AL = the dividend's low byte, AH = 0.
        ContinuedCase{"r8_rex", div_r8_rex, div_r8_rex_end, kHigh | 0x0042, 7, kHigh | 0x0042, 7},
        ContinuedCase{"r8_high", div_r8_high, div_r8_high_end, kHigh | 0x0042, 7, kHigh | 0x0042, 7},
        ContinuedCase{"m8_disp32", idiv_m8_disp32, idiv_m8_disp32_end, kHigh | 0x12F9, 7, kHigh | 0x00F9, 7}),
    [](const testing::TestParamInfo<ContinuedCase>& info) { return std::string(info.param.name); });

TEST(ContinuedDivision, OfSomethingElseIsNotCompleted) {
  // A #DE that is not at a division (it cannot be on this processor) is
  // reported as fatal, its address unchanged.
  const uint8_t notADivision[] = {0x8B, 0x01, 0xC3};
  rt::ContextRecord context{};
  context.rip = reinterpret_cast<uint64_t>(notADivision);
  context.rax = 5;
  EXPECT_FALSE(rt::CompleteDivisionByOne(&context));
  EXPECT_EQ(context.rip, reinterpret_cast<uint64_t>(notADivision));
  EXPECT_EQ(context.rax, 5u);
}

}  // namespace
