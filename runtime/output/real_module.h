// The real-output module KZFIL19: the runtime module of WriteRealFloat and
// WriteRealFixed.  Every program that writes reals lists its
// initialisation hook in its ModuleInitTable, after the modules of the
// program.
#pragma once

#include <cstdint>

namespace rt::kzfil19 {

// The moduleInitFlag of the four modules that KZFIL19 waits for.  None of
// them has a hook in this system's programs: the words are 0 from the start
// and nothing changes them.
inline constexpr int kAwaitedModules = 4;
extern uint32_t awaitedModuleFlags[kAwaitedModules];

// KZFIL19's own flag: kModuleNotInitialized in the program's initial data.
extern uint32_t moduleInitFlag;

// Waits for the awaited modules, then, on its first run, sets the
// floating-point unit up (InitFloatingPoint) and returns true; later runs
// return false.
bool ModuleInitHook();

}  // namespace rt::kzfil19
