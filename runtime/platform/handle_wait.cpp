/*
 * Recognises would-block errors and sleeps in poll, with no time limit, until the transfer can be
 * retried.
 */
#include "platform/handle_wait.h"

#include <errno.h>
#include <poll.h>

namespace rt {

bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

bool AwaitHandle(int32_t handle, bool forWriting) {
  pollfd wanted{handle, static_cast<short>(forWriting ? POLLOUT : POLLIN), 0};
  for (;;) {
    int ready = poll(&wanted, 1, -1);
    // A descriptor that is not open also counts as ready, marked by POLLNVAL.
    if (ready > 0) return (wanted.revents & POLLNVAL) == 0;
    if (ready < 0 && errno != EINTR) return false;
  }
}

}  // namespace rt
