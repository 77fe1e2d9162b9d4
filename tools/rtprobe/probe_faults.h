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

// The errors that the runtime's own checks detect.
extern const Fault kRuntimeFaults[];
extern const size_t kRuntimeFaultCount;

// The processor faults of the target (probe_fault_<arch>.cpp).
extern const Fault kMachineFaults[];
extern const size_t kMachineFaultCount;

// Lines on the standard error, which the report shares.
void PutError(const char* text);
void PutErrorLine(const char* text);
void PutErrorNumber(int64_t value);

}  // namespace probe
