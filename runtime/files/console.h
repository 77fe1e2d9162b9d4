// The console: a terminal, the one place whose failed writes the runtime
// may drop.  A drop is remembered, so that the program's exit code does not
// say that all went well.
#pragma once

#include <cstdint>

namespace rt {

// True when the handle is a terminal: a local character device that is the
// standard input and output device.
bool IsConsole(int32_t handle);

// Set when bytes written to the console were lost.
extern bool consoleOutputLost;

}  // namespace rt
