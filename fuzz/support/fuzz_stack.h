// Running a fuzz input as the runtime runs a program (on the tests' program
// stack), and reporting a disagreement.
#pragma once

#include "support/program_stack.h"

namespace fuzz {

template <class F>
void OnFuzzStack(F&& f) {
  test::OnProgramStack(f);
}

// Reports a disagreement with the model and ends the run, so that the fuzzer
// keeps the input.
[[noreturn]] void Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace fuzz
