// The key reader's signal handlers, installed while the terminal is raw.

#include "platform/terminal_signals.h"

#include <errno.h>
#include <signal.h>

#include "platform/default_action.h"
#include "platform/raw_terminal.h"

namespace rt {

namespace {

// The signals whose default action ends the process (the real-time signals
// too, see ForEachSignalToCatch) and those whose default action stops it.
// SIGKILL and SIGSTOP cannot be caught.
constexpr int kEndingSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2,
    SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,  SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// The signals caught from their default action, and what they had.
sigset_t caughtSignals;
struct sigaction foundActions[NSIG];
bool caught[NSIG];
bool handlersInstalled;
struct sigaction endingAction, stopAction, continueAction;

// A signal that ends the process: the terminal first, then the signal's own
// default action.
void OnEndingSignal(int signal) { EndWithDefaultAction(signal); }

// A signal that stops the process: the terminal first, then the stop by the
// default action; once continued, the handler is put back and the reader
// takes the terminal again.
void OnStopSignal(int signal) {
  int savedErrno = errno;
  RestoreTerminalInHandler();
  TakeDefaultAction(signal);  // the process stops here until continued
  sigaction(signal, &stopAction, nullptr);
  NoteTerminalContinued();
  errno = savedErrno;
}

// Also after a stop the reader could not catch (SIGSTOP), during which a
// shell may have set the terminal back to line mode.
void OnContinue(int) { NoteTerminalContinued(); }

template <typename Visit>
void ForEachSignalToCatch(Visit visit) {
  for (int signal : kEndingSignals) visit(signal, &endingAction);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) visit(signal, &endingAction);
  for (int signal : kStopSignals) visit(signal, &stopAction);
  visit(SIGCONT, &continueAction);
}

}  // namespace

// The handlers run on the alternate stack, with each other blocked.
void CatchTerminalSignals() {
  if (handlersInstalled) return;
  sigemptyset(&caughtSignals);
  ForEachSignalToCatch([](int signal, struct sigaction*) {
    struct sigaction found {};
    caught[signal] = sigaction(signal, nullptr, &found) == 0 && !(found.sa_flags & SA_SIGINFO) &&
                     found.sa_handler == SIG_DFL;
    if (!caught[signal]) return;
    foundActions[signal] = found;
    sigaddset(&caughtSignals, signal);
  });
  void (*handlers[])(int) = {OnEndingSignal, OnStopSignal, OnContinue};
  struct sigaction* actions[] = {&endingAction, &stopAction, &continueAction};
  for (int i = 0; i < 3; ++i) {
    *actions[i] = {};
    actions[i]->sa_handler = handlers[i];
    actions[i]->sa_mask = caughtSignals;
    actions[i]->sa_flags = SA_ONSTACK;
  }
  ForgetTerminalContinued();
  ForEachSignalToCatch([](int signal, struct sigaction* action) {
    if (caught[signal]) sigaction(signal, action, nullptr);
  });
  handlersInstalled = true;
}

void ReleaseTerminalSignals() {
  if (!handlersInstalled) return;
  ForEachSignalToCatch([](int signal, struct sigaction*) {
    if (caught[signal]) sigaction(signal, &foundActions[signal], nullptr);
    caught[signal] = false;
  });
  handlersInstalled = false;
}

const sigset_t& TerminalSignals() { return caughtSignals; }

}  // namespace rt
