// The interface of module guardmod: the variable v, exported for reading
// only, and Increment, the only way to change it.
#pragma once

#include <cstdint>

namespace guardmod {

inline constexpr uint32_t kInterfaceVersion = 0x1FAD8D59;

extern int32_t v;  // read-only for importers
extern uint32_t moduleInitFlag;

void Increment();
void ModuleCheckEntry(uint32_t expectedVersion);
bool ModuleInitHook();

}  // namespace guardmod
