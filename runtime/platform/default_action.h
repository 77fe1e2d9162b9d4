// Ending the process as a signal's default action does, from a handler of
// that signal.
#pragma once

namespace rt {

// Puts a key read's raw terminal back first, then delivers `signal` once
// with its default action: the disposition made the default, the signal
// raised while it is blocked and delivered when unblocked, so that one
// already pending and the raised one end the process as one.  For signals
// whose default action ends the process.  Async-signal-safe.
[[noreturn]] void EndWithDefaultAction(int signal);

}  // namespace rt
