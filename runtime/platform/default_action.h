// A signal's default action taken from a handler of that signal: the end of
// the process, or its stop.
#pragma once

namespace rt {

// Delivers `signal` once with its default action: the disposition made the
// default, the signal raised while it is blocked and delivered when
// unblocked, so that one already pending and the raised one act as one.
// Returns when the action does not end the process (a stop: once the
// process is continued), with `signal` blocked again and its disposition
// still the default.  Async-signal-safe.
void TakeDefaultAction(int signal);

// Puts a key read's raw terminal back first, then takes the default action
// of `signal`, one whose default action ends the process.
// Async-signal-safe.
[[noreturn]] void EndWithDefaultAction(int signal);

}  // namespace rt
