// Running benchmark code as the runtime runs a program: on a stack region of
// the runtime's own with a ThreadBlock at its top, below an outermost frame,
// so that runtime operations may use the temporary stack and raise.
#pragma once

#include "support/program_stack.h"

namespace bench {

template <class F>
void OnBenchStack(F&& f) {
  test::OnProgramStack(f);
}

}  // namespace bench
