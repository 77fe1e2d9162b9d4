// Running a procedure on a stack of the program's own.
#pragma once

namespace rt {

// Calls fn(arg) on the stack region [lower, upper) with the stack pointer at
// `top`, and returns on the caller's stack when fn returns.
void RunOnStack(void* lower, void* upper, void* top, void (*fn)(void*), void* arg);

}  // namespace rt
