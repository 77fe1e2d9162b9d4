// Every processor fault, taken by a handler of the program: its record, and
// the state that the transfer into the handler restores.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "exceptions/exception_codes.h"
#include "support/fault_support.h"
#include "machine_faults.h"
#include "frames/floating_point.h"
#include "platform/os_services.h"
#include "strings/temp_stack.h"
#include "support/catch.h"

namespace {

uintptr_t faultFrame;    // the frame of the faulting procedure
uintptr_t faultAddress;  // where the next access goes
// Compared with the record's information field, which is 32 bits wide, so for a 64-bit address
// only the low half is expected.
int32_t expectedInformation;

// Each faulting procedure keeps a string temporary that the transfer into the
// handler discards, then faults in compiled code of its own.
#define FAULTING(name, ...)                           \
  FAULT_PROCEDURE_SECTION(name)                       \
  IN_FAULT_SECTION(name) void name() {                \
    RT_ENTER(frame, rt::kStandardMarker);             \
    faultFrame = reinterpret_cast<uintptr_t>(&frame); \
    rt::ReserveTempBytes(16, nullptr);                \
    __VA_ARGS__                                       \
    RT_LEAVE(frame);                                  \
  }

// The machine access is the whole body of each procedure. The KzfRange_ function of the same name,
// used in kFaults, lets the test tell that the reported address lies in this procedure and not in
// a neighbour.
FAULTING(ReadAt, { test::MachineRead(faultAddress); })
FAULTING(WriteAt, { test::MachineWrite(faultAddress); })
FAULTING(DivideByZero, { test::MachineDivide(7, 0); })
FAULTING(FloatDivideByZero, { test::MachineFloatDivideByZero(); })
FAULTING(FloatOverflow, { test::MachineFloatOverflow(); })
FAULTING(FloatInvalid, { test::MachineFloatInvalid(); })
FAULTING(FloatStack, { test::MachineFloatStack(); })

// An address in a reserved page of a region: mapped, without access.
uintptr_t ReservedAddress() {
  // No commit flag is passed, so both pages are only reserved. The result points 12 bytes into the
  // second one.
  void* base = nullptr;
  if (rt::DosAllocMem(&base, 2 * rt::kPageSize, rt::PAG_READ | rt::PAG_WRITE) != rt::NO_ERROR) std::abort();
  return reinterpret_cast<uintptr_t>(base) + rt::kPageSize + 12;
}

// An address in a mapping of an empty file: reading it raises SIGBUS.
uintptr_t BeyondEndOfFile() {
  // A writable array, because mkstemp replaces the X characters in place. A failed mkstemp needs
  // no check of its own: mmap then gets descriptor -1 and fails, which ends in the abort below.
  char name[] = "/tmp/kzrt-fault-XXXXXX";
  int fd = mkstemp(name);
  unlink(name);
  // The mapping outlives both the unlink and the close. The file has length zero, so the whole
  // page lies beyond its end, although PROT_READ permits the read.
  void* map = mmap(nullptr, rt::kPageSize, PROT_READ, MAP_SHARED, fd, 0);
  close(fd);
  if (map == MAP_FAILED) std::abort();
  return reinterpret_cast<uintptr_t>(map) + 20;
}

// Drops the upper half of the address and reinterprets the rest as signed: 0x7F1234567014 gives
// 0x34567014, and a low half from 0x80000000 up gives a negative number.
int32_t Low32(uintptr_t address) { return static_cast<int32_t>(static_cast<uint32_t>(address)); }

struct FaultCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture anything and pass their
  // values through the globals. It runs before the handler is set up.
  void (*prepare)();  // sets faultAddress and expectedInformation
  void (*trigger)();
  test::CodeRange (*range)();
  uint8_t code, qualifier, severity;
  // When set, the test calls InitFloatingPoint before the trigger.
  bool floating;
};

void At(uintptr_t address, int32_t information) {
  faultAddress = address;
  expectedInformation = information;
}

// The address cases fix the edge of the nil range: 4095 still has the qualifier ExcepNilAccess,
// while 4096 is an ordinary access violation with ExcepNoQualifier. Severity is 1 throughout,
// except for the integer division by zero, which has 0. Both divisions share one code and
// qualifier and differ in severity alone.
const FaultCase kFaults[] = {
    {"NilRead", [] { At(8, 8); }, ReadAt, KzfRange_ReadAt, rt::ExcepAccessViolation, rt::ExcepNilAccess, 1,
     false},
    {"NilWrite", [] { At(16, 16); }, WriteAt, KzfRange_WriteAt, rt::ExcepAccessViolation, rt::ExcepNilAccess,
     1, false},
    {"NilReadLastByte", [] { At(4095, 4095); }, ReadAt, KzfRange_ReadAt, rt::ExcepAccessViolation,
     rt::ExcepNilAccess, 1, false},
    {"WildReadFirstPageAbove", [] { At(4096, 4096); }, ReadAt, KzfRange_ReadAt, rt::ExcepAccessViolation,
     rt::ExcepNoQualifier, 1, false},
    {"WildRead", [] { At(0x5000, 0x5000); }, ReadAt, KzfRange_ReadAt, rt::ExcepAccessViolation,
     rt::ExcepNoQualifier, 1, false},
    {"WildWrite", [] { At(0x5000, 0x5000); }, WriteAt, KzfRange_WriteAt, rt::ExcepAccessViolation,
     rt::ExcepNoQualifier, 1, false},
    {"ReservedPageWrite",
     [] {
       // Kept in a local because each call allocates a new region; a second call would give an
       // expected information that does not belong to faultAddress.
       uintptr_t a = ReservedAddress();
       At(a, Low32(a));
     },
     WriteAt, KzfRange_WriteAt, rt::ExcepAccessViolation, rt::ExcepNoQualifier, 1, false},
    {"BeyondEndOfFile",
     [] {
       uintptr_t a = BeyondEndOfFile();
       At(a, Low32(a));
     },
     ReadAt, KzfRange_ReadAt, rt::ExcepAccessViolation, rt::ExcepNoQualifier, 1, false},
    {"NonCanonical", [] { At(test::kNonCanonicalAddress, test::kNonCanonicalInformation); }, ReadAt,
     KzfRange_ReadAt, rt::ExcepAccessViolation, rt::ExcepNoQualifier, 1, false},
    {"DivideByZero", [] { At(0, 0); }, DivideByZero, KzfRange_DivideByZero, rt::ExcepIllegalValue,
     rt::ExcepDivZero, 0, false},
    {"FloatDivideByZero", [] { At(0, 0); }, FloatDivideByZero, KzfRange_FloatDivideByZero,
     rt::ExcepIllegalValue, rt::ExcepDivZero, 1, true},
    {"FloatOverflow", [] { At(0, 0); }, FloatOverflow, KzfRange_FloatOverflow, rt::ExcepFloatingOverflow,
     rt::ExcepNoQualifier, 1, true},
    {"FloatInvalid", [] { At(0, 0); }, FloatInvalid, KzfRange_FloatInvalid, rt::ExcepOSFailure,
     rt::ExcepFloatingInvalidOp, 1, true},
    {"FloatStack", [] { At(0, 0); }, FloatStack, KzfRange_FloatStack, rt::ExcepStackOverflow,
     rt::ExcepFloatingInvalidOp, 1, true},
};

class FaultRecord : public testing::TestWithParam<FaultCase> {};

TEST_P(FaultRecord, ReachesTheHandlerWithItsRecord) {
  const FaultCase& c = GetParam();
  if (c.floating) rt::InitFloatingPoint();
  c.prepare();
  test::WithSystemHandler([&] {
    // Moves the temporary position before it is recorded, so a transfer that merely reset it to
    // where this body started would fail the comparisons below.
    rt::ReserveTempBytes(8, nullptr);
    rt::ProcedureFrame* frameBefore = rt::currentFrame;
    rt::TempMark tempBefore = rt::RecordTempPosition();
    int32_t nestingBefore = rt::CurrentThreadBlock()->nesting;
    rt::ProcedureFrame* handlerFrame = nullptr;

    // Protect fills handlerFrame with the frame that holds the handler, for comparison with the
    // frame that was current in the handler body.
    test::Caught caught = test::Protect([&] { c.trigger(); }, test::TakeEverything, &handlerFrame);

    ASSERT_TRUE(caught.taken);
    EXPECT_EQ(caught.code, c.code);
    EXPECT_EQ(caught.qualifier, c.qualifier);
    EXPECT_EQ(caught.severity, c.severity);
    EXPECT_EQ(caught.level, 0);
    EXPECT_EQ(caught.information, expectedInformation);
    EXPECT_TRUE(caught.text.empty());
    // The reported address must lie within the code of the faulting procedure itself.
    EXPECT_TRUE(c.range().Contains(caught.address)) << caught.address;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(caught.frame), faultFrame);
    // The handler body runs in the handler's frame, with the temporaries and
    // the nesting count of that frame (plus the exception being handled).
    EXPECT_EQ(caught.frameInBody, handlerFrame);
    EXPECT_EQ(caught.tempInBody, tempBefore);
    EXPECT_EQ(caught.nestingInBody, nestingBefore + 1);
    // These three are read after Protect has returned: by then the exception is over, and the
    // extra nesting count seen in the body must be gone.
    EXPECT_EQ(rt::currentFrame, frameBefore);
    EXPECT_EQ(rt::RecordTempPosition(), tempBefore);
    EXPECT_EQ(rt::CurrentThreadBlock()->nesting, nestingBefore);
  });
}

// The faults that the processor has.
std::vector<FaultCase> MachineFaults() {
  std::vector<FaultCase> faults;
  // FloatStack is recognized by its procedure, which no other case uses. NonCanonical has to be
  // recognized by name, because it shares ReadAt with several other cases.
  for (const FaultCase& c : kFaults)
    if ((test::kMachineHasFloatingStack || c.trigger != FloatStack) &&
        (test::kMachineHasNonCanonical || std::string(c.name) != "NonCanonical"))
      faults.push_back(c);
  return faults;
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultRecord, testing::ValuesIn(MachineFaults()),
                         [](const testing::TestParamInfo<FaultCase>& info) {
                           // GoogleTest makes this part of the test name, so the names in kFaults
                           // must be unique and hold only letters, digits and underscores.
                           return std::string(info.param.name);
                         });

TEST(FaultRecord, CallOfANilProcedureIsANilAccessAtAddressZero) {
  test::WithSystemHandler([&] {
    // Volatile, so the compiler cannot see that the pointer is null and has to emit a real
    // indirect call.
    void (*volatile nil)() = nullptr;
    test::Caught caught = test::Protect([&] { nil(); });
    ASSERT_TRUE(caught.taken);
    EXPECT_EQ(caught.code, rt::ExcepAccessViolation);
    EXPECT_EQ(caught.qualifier, rt::ExcepNilAccess);
    EXPECT_EQ(caught.information, 0);
    // The processor has already jumped when it faults, so the place of the fault is address zero
    // itself and not the calling instruction.
    EXPECT_EQ(caught.address, nullptr);
  });
}

TEST(FaultRecord, ASecondFaultAfterAHandledOneIsFirstLevel) {
  // After EndHandler the first exception is over: the next one uses record 0.
  test::WithSystemHandler([&] {
    // Only ReadAt uses the address; DivideByZero ignores it.
    At(8, 8);
    test::Caught first = test::Protect([] { ReadAt(); });
    test::Caught second = test::Protect([] { DivideByZero(); });
    EXPECT_TRUE(first.taken);
    ASSERT_TRUE(second.taken);
    EXPECT_EQ(second.code, rt::ExcepIllegalValue);
    // Level 0 means the first record was free again. Had the first exception still been active,
    // this one would be nested at level 1.
    EXPECT_EQ(second.level, 0);
    EXPECT_EQ(rt::CurrentThreadBlock()->nesting, 0);
  });
}

// Underflow and precision stay masked under the runtime's control word.
FAULTING(FloatUnderflowAndPrecision, { test::MachineFloatUnderflowAndPrecision(); })

TEST(FaultRecord, FloatUnderflowAndPrecisionStayMasked) {
  // Loads the control word under test; without it the result would depend on whatever
  // floating-point state the thread had before.
  rt::InitFloatingPoint();
  test::WithSystemHandler([&] {
    test::Caught caught = test::Protect([] { FloatUnderflowAndPrecision(); });
    EXPECT_FALSE(caught.taken) << int(caught.code);
  });
}

}  // namespace
