/* B1's peer under the runtime's buffer rule: the same lines with printf
   through a 128-byte buffer, to show what the buffer size alone costs. */
#include <stdio.h>

int main(void) {
  static char buffer[128];
  setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  for (int i = 1; i <= 2000000; ++i) printf("%8d\r\n", i);
  return 0;
}
