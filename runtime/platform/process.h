// Process-wide set-up that the layer does before anything else runs.
#pragma once

namespace rt {

// Ignores SIGPIPE, so that writing to a closed pipe fails instead, and
// installs the fault signals, so that guard pages grow from here on.
void PrepareProcess();

}  // namespace rt

#include <cstdint>

namespace rt {

// Ends the process at once with `code` as its status.
[[noreturn]] void ExitProcess(int32_t code);

}  // namespace rt
