// rtprobe fault [--debugger-break] NAME [ARGS]: writes `before` on the
// standard error, triggers the fault NAME in a compiled procedure called from
// the main body, and writes `after` when the fault is continued.  An
// exception that no handler takes is reported, and the report decides
// whether the program goes on.
//
//   nil-read             reads address 8
//   nil-write            writes address 8
//   wild-read            reads the unmapped address 0x5000
//   divzero              1234 divided by 0; writes `quotient N` when continued
//   stack-overflow       unbounded recursion of a compiled procedure with a frame
//   float-divzero        division of 1 by 0 in the floating-point unit
//   float-overflow       square of the largest value
//   float-invalid        division of 0 by 0
//   float-stack          nine x87 loads (only where there is an x87)
//   breakpoint           a breakpoint trap
//   int-overflow         the overflow check of 2147483647 + 1
//   range-check KIND VALUE  the range check 1 <= VALUE <= 10 in a procedure
//                        whose marker has range-check kind KIND (0 to 7)
//
// The division and the floating-point faults are the processor's: each
// architecture's probe_fault_<family>.cpp does them as its compiled code
// would; there too the faults only some targets have (the i386 trap
// instructions: int-overflow-trap and range-trap KIND VALUE, which report
// what int-overflow and range-check report, and range-trap-indexed,
// range-trap-word and range-trap-segment KIND VALUE, the bound check in its
// other forms).  And the runtime-detected
// errors of probe_fault_runtime.cpp.  `rtprobe fault --list` names every
// fault the target has, one a line.
//
// --debugger-break sets DebuggerBreak, as an attached debugger may: an
// exception that no handler takes is then continued without a report.
// Continuing an access violation runs the faulting access again.

#include <cstdint>

#include "exceptions/arithmetic_checks.h"
#include "exceptions/runtime_flags.h"
#include "frames/floating_point.h"
#include "frames/frames.h"
#include "platform/machine.h"
#include "platform/os_services.h"
#include "probe_commands.h"
#include "probe_faults.h"
#include "probe_output.h"

namespace probe {

namespace {

constexpr uintptr_t kNilAddress = 8;
constexpr uintptr_t kWildAddress = 0x5000;
constexpr int32_t kDividend = 1234;
constexpr int32_t kRangeLower = 1;
constexpr int32_t kRangeUpper = 10;

volatile bool recurse = true;

void PutErrorNumber(int64_t value) {
  char text[kDecimalRoom];
  FormatDecimal(value, text);
  PutErrorText(text);
}

// The compiler is not told where the address points.
uintptr_t Opaque(uintptr_t address) {
  asm("" : "+r"(address));
  return address;
}

RT_PROCEDURE int32_t ReadAt(uintptr_t address) {
  RT_ENTER(frame, rt::kStandardMarker);
  address = Opaque(address);
  int32_t value = *reinterpret_cast<volatile int32_t*>(address);
  RT_LEAVE(frame);
  return value;
}

RT_PROCEDURE void WriteAt(uintptr_t address) {
  RT_ENTER(frame, rt::kStandardMarker);
  address = Opaque(address);
  *reinterpret_cast<volatile int32_t*>(address) = 1;
  RT_LEAVE(frame);
}

RT_PROCEDURE int32_t Recurse(int32_t depth) {
  RT_ENTER(frame, rt::kStandardMarker);
  volatile char locals[64];
  locals[0] = static_cast<char>(depth);
  int32_t result = recurse ? Recurse(depth + 1) + locals[0] : depth;
  RT_LEAVE(frame);
  return result;
}

RT_PROCEDURE void Breakpoint() {
  RT_ENTER(frame, rt::kStandardMarker);
  rt::MachineBreakpoint(nullptr);
  RT_LEAVE(frame);
}

RT_PROCEDURE int32_t AddChecked(int32_t a, int32_t b) {
  RT_ENTER(frame, rt::kStandardMarker);
  int32_t sum;
  if (__builtin_add_overflow(a, b, &sum)) rt::RaiseIntegerOverflow();
  RT_LEAVE(frame);
  return sum;
}

RT_PROCEDURE void CheckInRange(uint32_t kind, int32_t value) {
  RT_ENTER(frame, rt::RangeCheckMarker(kind));
  rt::CheckRange(value, kRangeLower, kRangeUpper);
  RT_LEAVE(frame);
}

volatile int32_t largest = 2147483647;

const Fault kFaults[] = {
    {"nil-read", 0, [](char**) { ReadAt(kNilAddress); }},
    {"nil-write", 0, [](char**) { WriteAt(kNilAddress); }},
    {"wild-read", 0, [](char**) { ReadAt(kWildAddress); }},
    {"divzero", 0,
     [](char**) {
       int32_t quotient = DivideByZero(kDividend);
       PutErrorText("quotient ");
       PutErrorNumber(quotient);
       PutErrorText("\r\n");
     }},
    {"stack-overflow", 0, [](char**) { Recurse(0); }},
    {"float-divzero", 0, [](char**) { FloatDivideByZero(); }},
    {"float-overflow", 0, [](char**) { FloatOverflow(); }},
    {"float-invalid", 0, [](char**) { FloatInvalid(); }},
    {"breakpoint", 0, [](char**) { Breakpoint(); }},
    {"int-overflow", 0, [](char**) { AddChecked(largest, 1); }},
    {"range-check", 2,
     [](char** arguments) {
       int32_t kind, value;
       if (!NumberArgument(arguments[0], &kind) || !NumberArgument(arguments[1], &value)) return;
       CheckInRange(static_cast<uint32_t>(kind) & 7, value);
     }},
};

constexpr const char* kUsage =
    "rtprobe fault --list | [--debugger-break] nil-read|nil-write|wild-read|divzero|stack-overflow|float-divzero|"
    "float-overflow|float-invalid|float-stack|breakpoint|int-overflow|range-check KIND VALUE|width|width-large|"
    "fracdigits|string-index|substring|string-overflow|case|goto-gone|assertion|user|double-free|bad-pointer|"
    "heapstring-size|version|init-cycle|nested|termination";

const Fault* FindFault(const char* name) {
  for (const Fault& fault : kFaults)
    if (Equal(name, fault.name)) return &fault;
  for (size_t i = 0; i < kMachineOnlyFaultCount; ++i)
    if (Equal(name, kMachineOnlyFaults[i].name)) return &kMachineOnlyFaults[i];
  for (size_t i = 0; i < kRuntimeFaultCount; ++i)
    if (Equal(name, kRuntimeFaults[i].name)) return &kRuntimeFaults[i];
  return nullptr;
}

}  // namespace

void RunFault(int argc, char** argv) {
  int at = 1;
  if (at < argc && Equal(argv[at], "--list")) {
    auto put = [](const Fault& fault) {
      PutText(fault.name);
      EndLine();
    };
    for (const Fault& fault : kFaults) put(fault);
    for (size_t i = 0; i < kMachineOnlyFaultCount; ++i) put(kMachineOnlyFaults[i]);
    for (size_t i = 0; i < kRuntimeFaultCount; ++i) put(kRuntimeFaults[i]);
    return;
  }
  if (at < argc && Equal(argv[at], "--debugger-break")) {
    rt::RuntimeFlags |= rt::kDebuggerBreak;
    ++at;
  }
  if (at >= argc) return Usage(kUsage);
  const Fault* fault = FindFault(argv[at]);
  if (fault == nullptr || argc - at - 1 != fault->arguments) return Usage(kUsage);
  rt::InitFloatingPoint();
  PutErrorLine("before");
  fault->run(argv + at + 1);
  PutErrorLine("after");
}

}  // namespace probe
