/* B1's peer: the same 2,000,000 lines as bench_lines_rt, with printf. */
#include <stdio.h>

int main(void) {
  for (int i = 1; i <= 2000000; ++i) printf("%8d\r\n", i);
  return 0;
}
