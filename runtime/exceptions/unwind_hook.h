// The procedure called with every stack range that a non-local exit
// discards: its length and its lowest address.
#pragma once

#include <cstdint>

namespace rt {

using UnwindHookProcedure = void (*)(uint32_t length, void* lowest);

extern UnwindHookProcedure UnwindHook;

void SetUnwindHook(UnwindHookProcedure hook);

}  // namespace rt
