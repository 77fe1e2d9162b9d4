// The faults of `rtprobe fault`: a name, the number of arguments after it,
// and the code that triggers it in a compiled procedure called from the
// main body.
#pragma once

#include <cstddef>
#include <cstdint>

namespace probe {

struct Fault {
  const char* name;
  int arguments;
  void (*run)(char** arguments);
};

// The processor's faults, done as each architecture's compiled code does
// them (probe_fault_<family>.cpp), in compiled procedures: the integer
// division by zero, which returns the quotient, the floating-point faults
// that every architecture reports, and the faults that only some have.
int32_t DivideByZero(int32_t dividend);
void FloatDivideByZero();
void FloatOverflow();
void FloatInvalid();
extern const Fault* const kMachineOnlyFaults;
extern const size_t kMachineOnlyFaultCount;

// The errors that the runtime's own checks detect.
extern const Fault kRuntimeFaults[];
extern const size_t kRuntimeFaultCount;

}  // namespace probe
