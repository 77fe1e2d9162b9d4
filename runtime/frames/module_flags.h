// A module's initialisation flag (moduleInitFlag): bit 0 is set in the
// module's initial data until its initialisation hook has run.  The hooks of
// the program's modules and of the runtime's own test and clear it.
#pragma once

#include <cstdint>

namespace rt {

// Bit 0 of a moduleInitFlag: the module is not yet initialised.
inline constexpr uint32_t kModuleNotInitialized = 1;

// Tests and clears bit 0 of a module's flag; true when it was set.
[[gnu::always_inline]] inline bool TakeModuleInitFlag(uint32_t* flag) {
  bool wasSet = (*flag & kModuleNotInitialized) != 0;
  *flag &= ~kModuleNotInitialized;
  return wasSet;
}

[[gnu::always_inline]] inline bool ModuleInitialized(const uint32_t* flag) {
  return (*flag & kModuleNotInitialized) == 0;
}

}  // namespace rt
