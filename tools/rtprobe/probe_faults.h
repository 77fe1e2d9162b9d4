// The faults of `rtprobe fault`: a name, the number of arguments after it,
// and the code that triggers it in a compiled procedure called from the
// main body.
#pragma once

#include <cstddef>

namespace probe {

struct Fault {
  const char* name;
  int arguments;
  void (*run)(char** arguments);
};

// The errors that the runtime's own checks detect.
extern const Fault kRuntimeFaults[];
extern const size_t kRuntimeFaultCount;

}  // namespace probe
