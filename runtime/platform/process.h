// Process-wide set-up that the layer does before anything else runs, and the
// immediate end of the process.
#pragma once

#include <cstdint>

namespace rt {

// Ignores SIGPIPE and SIGXFSZ, so that writing to a closed pipe or past the
// file-size limit fails instead, and installs the fault signals, so that
// guard pages grow from here on.
void PrepareProcess();

// Ends the process at once with `code` as its status.
[[noreturn]] void ExitProcess(int32_t code);

}  // namespace rt
