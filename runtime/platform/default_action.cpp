#include "platform/default_action.h"

#include <signal.h>
#include <unistd.h>

#include "platform/raw_terminal.h"

namespace rt {

void TakeDefaultAction(int signal) {
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_BLOCK, &only, nullptr);
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  raise(signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);  // the action is taken here
  sigprocmask(SIG_BLOCK, &only, nullptr);
}

void EndWithDefaultAction(int signal) {
  RestoreTerminalInHandler();
  TakeDefaultAction(signal);
  _exit(128 + signal);  // not reached: the default action ends the process
}

}  // namespace rt
