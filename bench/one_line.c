/* B6's peer: a process that writes one line with write(). */
#include <unistd.h>

int main(void) {
  static const char line[] = "one line\r\n";
  return write(1, line, sizeof line - 1) == (ssize_t)(sizeof line - 1) ? 0 : 1;
}
