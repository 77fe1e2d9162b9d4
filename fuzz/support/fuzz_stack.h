// Running a fuzz input as the runtime runs a program: on a stack region of
// the runtime's own with a ThreadBlock at its top, below an outermost frame.
// The region is reserved once and reused by every input.
#pragma once

#include <type_traits>

namespace fuzz {

void RunOnFuzzStack(void (*fn)(void*), void* arg);

template <class F>
void OnFuzzStack(F&& f) {
  RunOnFuzzStack([](void* p) { (*static_cast<std::remove_reference_t<F>*>(p))(); }, &f);
}

// Reports a disagreement with the model and ends the run, so that the fuzzer
// keeps the input.
[[noreturn]] void Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace fuzz
