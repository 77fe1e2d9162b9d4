#include "platform/process.h"

#include <signal.h>
#include <unistd.h>

#include "platform/os_exceptions.h"

namespace rt {

void PrepareProcess() {
  // A write to a closed pipe, or past the file-size limit, is a failed
  // write, not the end of the process.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  InstallFaultSignals();
}

void ExitProcess(int32_t code) { _exit(code & 0xFF); }

}  // namespace rt
