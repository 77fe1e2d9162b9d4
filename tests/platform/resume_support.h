// Support for the tests of the resume code: the compiled procedure that runs
// a register case, and the backtrace that the dispatch code takes while the
// fault is signalled.
#pragma once

#include <execinfo.h>

#include "support/fault_support.h"

namespace test {

// A backtrace from the signalling code.
struct Backtrace {
  void* at[64];
  int depth = 0;

  void Take() { depth = backtrace(at, 64); }
  // Where `address` stands in it, or -1.
  int Find(const void* address) const {
    for (int i = 0; i < depth; ++i)
      if (at[i] == address) return i;
    return -1;
  }
  // Whether an entry above `from` lies in `range`.
  bool ReachesAbove(int from, const CodeRange& range) const {
    for (int i = from + 1; i < depth; ++i)
      if (range.Contains(at[i])) return true;
    return false;
  }
};

}  // namespace test

// The compiled procedure that calls a register case: the caller that the
// unwinders must find above the faulting code.
FAULT_PROCEDURE_SECTION(RunCase)
IN_FAULT_SECTION(RunCase) inline void RunCase(void (*run)()) {
  RT_ENTER(frame, rt::kStandardMarker);
  run();
  RT_LEAVE(frame);
}
