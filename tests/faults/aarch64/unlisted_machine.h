// The AArch64 faults that the runtime leaves to the system: user code can set
// no trace flag, and no floating-point exception traps.
#pragma once

inline void RaiseSingleStep() {}
inline void RaiseUnmaskedSimdFault() {}
