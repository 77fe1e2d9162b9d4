// Waiting on a handle that is set not to block: a transfer that would block
// waits until the handle is ready and then goes on, so that only a real
// failure reaches the caller.
#pragma once

#include <cstdint>

namespace rt {

// True when `error` (an errno value) says that the transfer would block.
bool WouldBlock(int error);

// Waits until the handle can take bytes (`forWriting`) or give them, or has
// an error or a hang-up of its own, which the next transfer then reports.
// False when the handle cannot be waited on.
bool AwaitHandle(int32_t handle, bool forWriting);

}  // namespace rt
