// The signals that the key reader catches while the terminal is raw: those
// whose default action ends the process end it with the terminal put back
// first; those that stop it stop it with the terminal put back, and the
// reader takes the terminal again once continued.  A signal the program
// ignores or handles itself keeps its disposition.
#pragma once

#include <signal.h>

namespace rt {

// Catches every such signal that has its default action (once until the
// release), and gives their dispositions back.
void CatchTerminalSignals();
void ReleaseTerminalSignals();

// The signals caught, for blocking them where no handler may come in.
const sigset_t& TerminalSignals();

}  // namespace rt
