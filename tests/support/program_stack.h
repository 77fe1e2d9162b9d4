// Running test code as the runtime runs a program: on a stack region of the
// runtime's own with a ThreadBlock at its top, below an outermost frame.  The
// region is reserved once and reused by every run; tests, benchmarks and fuzz
// targets share this helper.
#pragma once

#include <utility>

#include "frames/frames.h"

namespace test {

inline constexpr unsigned kTestStackSize = 1024 * 1024;

void RunOnProgramStack(void (*fn)(void*), void* arg);

template <class F>
void OnProgramStack(F&& f) {
  RunOnProgramStack([](void* p) { (*static_cast<std::remove_reference_t<F>*>(p))(); }, &f);
}

// The outermost frame of the running test (link 0, marker 0).
rt::ProcedureFrame* TestOutermostFrame();

}  // namespace test
