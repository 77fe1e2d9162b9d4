// Running benchmark code as the runtime runs a program: on a stack region of
// the runtime's own with a ThreadBlock at its top, below an outermost frame,
// so that runtime operations may use the temporary stack and raise.
#pragma once

#include <type_traits>

namespace bench {

void RunOnBenchStack(void (*fn)(void*), void* arg);

template <class F>
void OnBenchStack(F&& f) {
  RunOnBenchStack([](void* p) { (*static_cast<std::remove_reference_t<F>*>(p))(); }, &f);
}

}  // namespace bench
