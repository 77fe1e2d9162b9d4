// SystemExceptionHandler called as the system calls it: the order of its
// rules, every row of its tables with its fix-up, and the hand-over to the
// resume code.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "exceptions/arithmetic_checks.h"
#include "exceptions/exception_codes.h"
#include "support/fault_support.h"
#include "machine_cases.h"
#include "platform/memory_map.h"
#include "platform/os_services.h"
#include "platform/runtime_stack.h"
#include "platform/stack_line.h"

namespace {

// A fault as the layer reports it; the stack that the context designates is a
// buffer, not the thread's stack.
struct Fault {
  // Value-initialised, so the handler flags and the parameter count start at zero; each test fills
  // in just what its rule looks at.
  rt::ExceptionReportRecord report{};
  rt::ContextRecord context{};
  // The buffer takes the hand-over block that the handler places below the interrupted stack
  // pointer. With 8-byte entries and the pointer at entry 900, 7200 bytes lie below it and 992
  // above.
  std::vector<uint64_t> stack = std::vector<uint64_t>(1024, 0);
  // The values from before the call. Handle() rewrites the context, so these are what the tests
  // compare the results with.
  uintptr_t instruction = 0, sp = 0;

  // Without an address the instruction pointer designates the fault's own stack member: a readable
  // address that is never executed, enough for rules that do not depend on the instruction bytes.
  explicit Fault(uint32_t number, const void* at = nullptr) {
    report.number = number;
    context.flags = rt::CONTEXT_CONTROL | rt::CONTEXT_INTEGER | rt::CONTEXT_FLOATING_POINT;
    // The register that will carry the record starts with a known value, so that a test can tell
    // whether the handler saved it before displacing it.
    rt::SetContextHandOver(&context, test::kDisplacedValue);
    SetStack(reinterpret_cast<uintptr_t>(stack.data() + 900));
    instruction = reinterpret_cast<uintptr_t>(at != nullptr ? at : &stack);
    rt::SetContextInstruction(&context, instruction);
  }
  // Keeps sp in step with the context, since ExpectHandedOver compares sp with the interrupted
  // stack pointer in the hand-over block. Setting the context alone would break that comparison.
  void SetStack(uintptr_t at) {
    sp = at;
    rt::SetContextStack(&context, at);
  }
  uintptr_t Instruction() const { return rt::ContextInstruction(context); }
  uintptr_t Stack() const { return rt::ContextStack(context); }
  // A plain call: whatever the handler answers, control comes back to the test and the resume code
  // that the context may now designate does not run. What that code would undo is left to the
  // test, hence ResetNesting.
  int32_t Handle() { return rt::SystemExceptionHandler(&report, nullptr, &context, nullptr); }
  // Meaningful only after Handle() has answered with XCPT_CONTINUE_EXECUTION for a listed
  // exception; before that the register holds kDisplacedValue, which is no pointer.
  rt::ExceptionRecord* Record() const {
    return reinterpret_cast<rt::ExceptionRecord*>(rt::ContextHandOver(context));
  }
};

// What every continued row leaves for the resume code.
void ExpectHandedOver(const Fault& f, uintptr_t address, void* line = nullptr) {
  // The context no longer designates the faulting code: continuing it enters the resume code, and
  // the address to report is kept in the record.
  EXPECT_EQ(f.Instruction(), reinterpret_cast<uintptr_t>(&rt::ResumeAfterSystemException));
  // The first record is expected, so nesting must have been 0 when the handler was called. A
  // failed ASSERT here returns from this helper alone, not from the test that called it.
  ASSERT_EQ(f.Record(), &rt::CurrentThreadBlock()->records[0]);
  // The record's frame field holds the displaced register value at this stage, as the register
  // itself now carries the record's address.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(f.Record()->frame), test::kDisplacedValue);
  EXPECT_EQ(f.Record()->address, reinterpret_cast<const void*>(address));
  EXPECT_EQ(f.Stack() % 16, 0u);
  // The new stack pointer is also the address of the hand-over block, which tells the resume code
  // where the interrupted stack was and which line, if any, it has to release.
  const auto* block = reinterpret_cast<const rt::ResumeHandOver*>(f.Stack());
  EXPECT_EQ(block->interruptedStack, f.sp);
  EXPECT_EQ(block->lineToRelease, line);
  // Below what the resume code leaves alone under the interrupted stack
  // pointer.
  if (line == nullptr) {
    // The whole block, not just its start, must end at or below the untouched area. With a line
    // the block may lie on another stack, where comparing the two addresses says nothing.
    EXPECT_LE(f.Stack() + sizeof(rt::ResumeHandOver), f.sp - test::kUntouchedBelowStack);
  }
}

// Needed after each continued fault: the handler has counted the exception, and the next test
// expects to find its record at index 0.
void ResetNesting() { rt::CurrentThreadBlock()->nesting = 0; }

TEST(SystemHandler, PassesUnwindNotificationsOver) {
  test::WithSystemHandler([] {
    Fault f(rt::XCPT_ACCESS_VIOLATION);
    f.report.handlerFlags = rt::EH_UNWINDING | rt::EH_EXIT_UNWIND;
    EXPECT_EQ(f.Handle(), rt::XCPT_CONTINUE_SEARCH);
    EXPECT_EQ(f.Instruction(), f.instruction);
    // With a null context the call succeeds only if the unwind flags are tested before the context
    // is read.
    EXPECT_EQ(rt::SystemExceptionHandler(&f.report, nullptr, nullptr, nullptr), rt::XCPT_CONTINUE_SEARCH);
    EXPECT_EQ(rt::CurrentThreadBlock()->nesting, 0);
  });
}

TEST(SystemHandler, DismissesABreakpointWithoutAnyChange) {
  test::WithSystemHandler([] {
    Fault f(rt::XCPT_BREAKPOINT);
    f.context.flags = 0;  // before the context-flag test
    // Copied after the flags are cleared, so that the comparison covers the flags word along with
    // the registers.
    rt::ContextRecord before = f.context;
    EXPECT_EQ(f.Handle(), rt::XCPT_CONTINUE_EXECUTION);
    EXPECT_EQ(std::memcmp(&before, &f.context, sizeof before), 0);
    EXPECT_EQ(rt::CurrentThreadBlock()->nesting, 0);
  });
}

TEST(SystemHandler, NeedsTheControlAndIntegerRegisters) {
  test::WithSystemHandler([] {
    // Nothing at all, then the integer registers missing, then the control registers missing:
    // either group's absence is enough to decline.
    for (uint32_t flags : {0u, rt::CONTEXT_CONTROL | rt::CONTEXT_FLOATING_POINT,
                           rt::CONTEXT_INTEGER | rt::CONTEXT_FLOATING_POINT}) {
      Fault f(rt::XCPT_ACCESS_VIOLATION);
      f.context.flags = flags;
      EXPECT_EQ(f.Handle(), rt::XCPT_CONTINUE_SEARCH) << flags;
      EXPECT_EQ(f.Instruction(), f.instruction);
    }
    EXPECT_EQ(rt::CurrentThreadBlock()->nesting, 0);
  });
}

TEST(SystemHandler, LeavesUnlistedExceptionsToTheSystem) {
  test::WithSystemHandler([] {
    // The denormal-operand and inexact-result numbers are declined although the fault carries the
    // floating-point state, so it is the number that rules them out.
    for (uint32_t number : {rt::XCPT_ILLEGAL_INSTRUCTION, rt::XCPT_FLOAT_DENORMAL_OPERAND,
                            rt::XCPT_FLOAT_INEXACT_RESULT, rt::XCPT_SINGLE_STEP, rt::XCPT_UNWIND, 0x12345u}) {
      Fault f(number);
      EXPECT_EQ(f.Handle(), rt::XCPT_CONTINUE_SEARCH) << std::hex << number;
    }
    // The floating-point rows need the floating-point state.
    Fault f(rt::XCPT_FLOAT_DIVIDE_BY_ZERO);
    // The same number is continued in the table test below, where the flag is set; clearing this
    // one bit makes the difference.
    f.context.flags &= ~rt::CONTEXT_FLOATING_POINT;
    EXPECT_EQ(f.Handle(), rt::XCPT_CONTINUE_SEARCH);
    EXPECT_EQ(rt::CurrentThreadBlock()->nesting, 0);
  });
}

// How far a row's repair moves the instruction address: not at all, over the
// one-byte overflow trap, or over the division it completes.
enum class Advance { None, OverTrap, OverDivision };

struct RowCase {
  // Becomes the suffix of the test's name, so it has to be unique and made of letters and digits.
  const char* name;
  uint32_t number;
  // Passed for every row, and 0 in the rows that are not access violations.
  uintptr_t kind, address;  // the exception parameters
  uint8_t code, qualifier, severity;
  int32_t information;
  Advance advance;  // of the instruction address
};

class Row : public testing::TestWithParam<RowCase> {};

TEST_P(Row, BecomesItsRecord) {
  const RowCase& c = GetParam();
  test::WithSystemHandler([&] {
    // All rows share the division's bytes, including the overflow-trap row, whose one-byte step
    // therefore follows from the exception number and not from the bytes found there.
    Fault f(c.number, test::kDivisionInstruction.data());
    f.report.parameterCount = 2;
    f.report.parameters[0] = c.kind;
    f.report.parameters[1] = c.address;
    // Pending floating-point flags and a remainder of 77 are planted so that a reset, or its
    // absence, can be seen; zeros would pass unnoticed.
    test::SetPendingFloatingPointState(&f.context);
    test::SetRemainderRegister(&f.context, 77);
    ASSERT_EQ(f.Handle(), rt::XCPT_CONTINUE_EXECUTION);
    uintptr_t advance = c.advance == Advance::OverDivision ? test::kDivisionInstruction.size()
                        : c.advance == Advance::OverTrap   ? 1
                                                           : 0;
    // The advance shows in the record's address, because the context's own instruction address has
    // been replaced by that of the resume code.
    ExpectHandedOver(f, f.instruction + advance);
    const rt::ExceptionRecord& r = *f.Record();
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.qualifier, c.qualifier);
    EXPECT_EQ(r.severity, c.severity);
    EXPECT_EQ(r.information, c.information);
    EXPECT_EQ(r.level, 0);
    EXPECT_EQ(r.text[0], 0);
    // Relies on the floating-point exception numbers lying together between these two. Those rows
    // must have the pending flags cleared; access and integer rows must leave them as they were.
    bool floating = c.number >= rt::XCPT_FLOAT_DENORMAL_OPERAND && c.number <= rt::XCPT_FLOAT_UNDERFLOW;
    if (floating)
      EXPECT_TRUE(test::HoldsResetFloatingPointState(f.context));
    else
      EXPECT_TRUE(test::HoldsPendingFloatingPointState(f.context));
    // A completed division leaves remainder 0 in place of the planted 77.
    if (c.advance == Advance::OverDivision) {
      EXPECT_EQ(test::RemainderRegister(f.context), 0u);
    }
    ResetNesting();
  });
}

using rt::XCPT_READ_ACCESS;
using rt::XCPT_UNKNOWN_ACCESS;
using rt::XCPT_WRITE_ACCESS;

// The access rows probe the edges of the nil rule: a read or write below 4096 gets qualifier 0x31,
// while address 4096 or any other access kind gets 0. The information is the low half of the
// address, so 0x7F1287654321 yields 0x87654321, a negative int32_t. Division by zero has the same
// code and qualifier for integers and reals, but severity 0 for the integer one and 1 for the real
// one.
INSTANTIATE_TEST_SUITE_P(
    Table, Row,
    testing::Values(
        RowCase{"NilRead", rt::XCPT_ACCESS_VIOLATION, XCPT_READ_ACCESS, 8, 61, 0x31, 1, 8, Advance::None},
        RowCase{"NilWriteLastByte", rt::XCPT_ACCESS_VIOLATION, XCPT_WRITE_ACCESS, 4095, 61, 0x31, 1, 4095,
                Advance::None},
        RowCase{"ReadAt4096", rt::XCPT_ACCESS_VIOLATION, XCPT_READ_ACCESS, 4096, 61, 0, 1, 4096,
                Advance::None},
        RowCase{"UnknownKindBelow4096", rt::XCPT_ACCESS_VIOLATION, XCPT_UNKNOWN_ACCESS, 8, 61, 0, 1, 8,
                Advance::None},
        RowCase{"ExecuteKindBelow4096", rt::XCPT_ACCESS_VIOLATION, rt::XCPT_EXECUTE_ACCESS, 8, 61, 0, 1, 8,
                Advance::None},
        RowCase{"HighAddressKeepsItsLow32Bits", rt::XCPT_ACCESS_VIOLATION, XCPT_READ_ACCESS,
                static_cast<uintptr_t>(uint64_t{0x7F12'8765'4321}), 61, 0, 1,
                static_cast<int32_t>(0x8765'4321), Advance::None},
        RowCase{"IntegerDivideByZero", rt::XCPT_INTEGER_DIVIDE_BY_ZERO, 0, 0, 53, 0x24, 0, 0,
                Advance::OverDivision},
        RowCase{"IntegerOverflowTrap", rt::XCPT_INTEGER_OVERFLOW, 0, 0, 50, 0, 0, 0, Advance::OverTrap},
        RowCase{"FloatDivideByZero", rt::XCPT_FLOAT_DIVIDE_BY_ZERO, 0, 0, 53, 0x24, 1, 0, Advance::None},
        RowCase{"FloatOverflow", rt::XCPT_FLOAT_OVERFLOW, 0, 0, 51, 0, 1, 0, Advance::None},
        RowCase{"FloatUnderflow", rt::XCPT_FLOAT_UNDERFLOW, 0, 0, 52, 0, 1, 0, Advance::None},
        RowCase{"FloatInvalid", rt::XCPT_FLOAT_INVALID_OPERATION, 0, 0, 64, 0x32, 1, 0, Advance::None},
        RowCase{"FloatStack", rt::XCPT_FLOAT_STACK_CHECK, 0, 0, 62, 0x32, 1, 0, Advance::None}),
    [](const testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

TEST(SystemHandler, ADivisionThatCannotBeCompletedIsFatal) {
  test::WithSystemHandler([] {
    // On x86 these bytes are a load from memory, so there is no division whose length and result
    // registers the handler could work out.
    const uint8_t notADivision[] = {0x8B, 0x01};
    Fault f(rt::XCPT_INTEGER_DIVIDE_BY_ZERO, notADivision);
    ASSERT_EQ(f.Handle(), rt::XCPT_CONTINUE_EXECUTION);
    // No advance: the record keeps the faulting address itself.
    ExpectHandedOver(f, f.instruction);
    EXPECT_EQ(f.Record()->code, rt::ExcepIllegalValue);
    // The table's completed division has severity 0; here it is 1, as there is no result to go on
    // with.
    EXPECT_EQ(f.Record()->severity, 1);
    ResetNesting();
  });
}

// The bound trap: the checked register named by the ModRM byte, the
// instruction skipped, and the report chosen by the marker of the frame.
struct BoundCase {
  const char* name;
  // The vector's bytes are read through the fault's instruction address, so the case must outlive
  // the call to Handle().
  std::vector<uint8_t> instruction;
  uintptr_t skip;
  int32_t information;
};

class BoundTrap : public testing::TestWithParam<BoundCase> {};

// Read when RT_ENTER builds the frame, so it must be set before TrapInFrameWithMarker is called.
uint32_t boundMarker;
// Copied out of the thread block for the caller to check. This and boundAdvance are written only
// when the handler continues; otherwise they keep the values of the previous call.
rt::ExceptionRecord boundRecord;
uintptr_t boundAdvance;

RT_PROCEDURE void TrapInFrameWithMarker(const BoundCase& c) {
  RT_ENTER(frame, boundMarker);
  // The handler is called while this procedure's frame is current, since the report depends on
  // that frame's marker. The context's stack is a mere buffer and holds no frame.
  Fault f(rt::XCPT_ARRAY_BOUNDS_EXCEEDED, c.instruction.data());
  test::SetBoundRegisters(&f.context);
  if (f.Handle() == rt::XCPT_CONTINUE_EXECUTION) {
    boundRecord = *f.Record();
    // The distance from the start of the bytes, independent of where the vector has put them.
    boundAdvance = reinterpret_cast<uintptr_t>(boundRecord.address) - f.instruction;
  }
  RT_LEAVE(frame);
}

TEST_P(BoundTrap, SkipsTheInstructionAndReportsTheRegister) {
  const BoundCase& c = GetParam();
  test::WithSystemHandler([&] {
    // The standard marker gives the same report as range-check kind 0 in the test below: an
    // ordinal value in an assignment.
    boundMarker = rt::kStandardMarker;
    TrapInFrameWithMarker(c);
    EXPECT_EQ(boundAdvance, c.skip);
    EXPECT_EQ(boundRecord.information, c.information);
    EXPECT_EQ(boundRecord.code, rt::ExcepOrdinalValue);
    EXPECT_EQ(boundRecord.qualifier, rt::ExcepAssignStatement);
    ResetNesting();
  });
}

// The length is opcode, ModRM, an optional SIB byte and the displacement; bits 3 to 5 of ModRM
// name the register. 0x4D is 01 001 101: register 1 with an 8-bit displacement, 3 bytes. 0xB4 is
// 10 110 100: register 6 with SIB and a 32-bit displacement, 2 + 1 + 4 = 7 bytes. 0x2D has mode 0
// and base 5, which means a bare 32-bit displacement, 6 bytes. Registers 4 and 5 report 0 instead
// of their contents.
INSTANTIATE_TEST_SUITE_P(ModRm, BoundTrap,
                         testing::Values(BoundCase{"EaxRegisterForm", {0x62, 0xC1}, 2, 0x11},
                                         BoundCase{"EcxBaseDisp8", {0x62, 0x4D, 0x08}, 3, 0x22},
                                         BoundCase{"EdxNegative", {0x62, 0x16}, 2, -3},
                                         BoundCase{"EbxSib", {0x62, 0x1C, 0x24}, 3, 0x44},
                                         BoundCase{"EspIsNotReported", {0x62, 0xA5, 0, 0, 0, 0}, 6, 0},
                                         BoundCase{"EbpIsNotReported", {0x62, 0x2D, 0, 0, 0, 0}, 6, 0},
                                         BoundCase{"EsiSibDisp32", {0x62, 0xB4, 0x24, 0, 0, 0, 0}, 7, 0x66},
                                         BoundCase{"EdiSibDisp8", {0x62, 0x7C, 0x24, 0x04}, 4, 0x77}),
                         [](const testing::TestParamInfo<BoundCase>& info) {
                           return std::string(info.param.name);
                         });

// The expected pairs are the ones that the software range check gives for the same kinds, so a
// trap and a call report alike. Kinds 6 and 7 fall back to an ordinal value without a qualifier.
TEST(BoundTrap, TheFramesMarkerChoosesTheReport) {
  struct Kind {
    uint32_t kind;
    uint8_t code, qualifier;
  } kinds[] = {{0, rt::ExcepOrdinalValue, rt::ExcepAssignStatement},
               {1, rt::ExcepActualDiscriminant, 0},
               {2, rt::ExcepOrdinalValue, rt::ExcepValueParameter},
               {3, rt::ExcepOrdinalValue, rt::ExcepInputValue},
               {4, rt::ExcepArrayIndex, 0},
               {5, rt::ExcepStringIndex, 0},
               {6, rt::ExcepOrdinalValue, 0},
               {7, rt::ExcepOrdinalValue, 0}};
  test::WithSystemHandler([&] {
    // One instruction for all kinds, so that the marker alone varies.
    BoundCase c{"", {0x62, 0xC1}, 2, 0};
    for (const Kind& k : kinds) {
      boundMarker = rt::RangeCheckMarker(k.kind);
      TrapInFrameWithMarker(c);
      EXPECT_EQ(boundRecord.code, k.code) << k.kind;
      EXPECT_EQ(boundRecord.qualifier, k.qualifier) << k.kind;
      EXPECT_EQ(boundRecord.severity, 0);
      ResetNesting();
    }
  });
}

// The guard-page rule on the thread's stack (the test stack is committed
// whole; the rule looks at the page alone).
TEST(SystemHandler, GuardPageAboveTheLineIsLeftToGrowTheStack) {
  test::WithSystemHandler([] {
    // The line is the page that starts here, so line + kPageSize is the first address past it and
    // tests the boundary exactly; 0x5000 is an address away from the stack.
    char* line = rt::StackLine();
    for (uintptr_t address :
         {reinterpret_cast<uintptr_t>(line) + rt::kPageSize,
          reinterpret_cast<uintptr_t>(line) + 5 * rt::kPageSize + 123, uintptr_t{0x5000}}) {
      Fault f(rt::XCPT_GUARD_PAGE_VIOLATION);
      f.report.parameterCount = 2;
      f.report.parameters[0] = XCPT_WRITE_ACCESS;
      f.report.parameters[1] = address;
      EXPECT_EQ(f.Handle(), rt::XCPT_CONTINUE_SEARCH) << std::hex << address;
    }
    EXPECT_EQ(rt::CurrentThreadBlock()->nesting, 0);
  });
}

// The overflow of the thread's stack is signalled at the top of the
// runtime stack; the overflow of the runtime stack on its reserve.  Either
// line stays a guard page.
TEST(SystemHandler, GuardPageAtALineIsTheStackOverflowSignalledOnTheRuntimeStack) {
  // Comes first, because the bounds and the line of the runtime stack are read right after it.
  ASSERT_EQ(rt::ReserveRuntimeStack(), rt::NO_ERROR);
  rt::RuntimeStack runtime;
  ASSERT_TRUE(rt::CurrentRuntimeStack(&runtime));
  test::WithSystemHandler([&] {
    struct Case {
      char* line;
      // Where the hand-over block must lie: 16 bytes below the top of the runtime stack when the
      // thread's stack overflows, and 16 bytes below the runtime stack's line when that stack
      // itself is exhausted.
      char* resumeAt;
    } cases[] = {{rt::StackLine(), runtime.upper - 16}, {runtime.line, runtime.line - 16}};
    for (const Case& c : cases) {
      Fault f(rt::XCPT_GUARD_PAGE_VIOLATION);
      f.report.parameterCount = 2;
      f.report.parameters[0] = XCPT_WRITE_ACCESS;
      // An address inside the page, not its start: the rule goes by the page.
      f.report.parameters[1] = reinterpret_cast<uintptr_t>(c.line) + 40;
      // The stack pointer is still in the page above the line, as with an access that reaches
      // below it: the touched address is one page and 24 bytes lower.
      f.SetStack(reinterpret_cast<uintptr_t>(c.line) + rt::kPageSize + 64);
      ASSERT_EQ(f.Handle(), rt::XCPT_CONTINUE_EXECUTION);
      EXPECT_EQ(f.Record()->code, rt::ExcepStackOverflow);
      EXPECT_EQ(f.Record()->qualifier, 0);
      EXPECT_EQ(f.Record()->severity, 0);
      EXPECT_EQ(f.Record()->information, 0);
      // Passing the line makes the block's lineToRelease be checked against it and leaves out the
      // distance check.
      ExpectHandedOver(f, f.instruction, c.line);
      EXPECT_EQ(reinterpret_cast<char*>(f.Stack()), c.resumeAt);
      EXPECT_EQ(rt::QueryPage(c.line), rt::PageState::Guard);
      // The resume code that receives the line in the hand-over block does not run here, so the
      // test releases it, after the guard state has been checked.
      rt::ReleaseStackLine(c.line);
      ResetNesting();
    }
  });
}

}  // namespace
