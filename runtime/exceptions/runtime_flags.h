// The runtime's process-wide flag word.
#pragma once

#include <cstdint>

namespace rt {

inline constexpr uint32_t kDebuggerBreak = 1u << 4;          // stop in a trap instead of reporting
inline constexpr uint32_t kStandardOutputOpened = 1u << 8;  // standard output has been set up

extern uint32_t RuntimeFlags;

}  // namespace rt
