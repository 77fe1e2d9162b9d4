// The floor of B1: the system calls alone, 20,000,000 bytes to standard
// output in 128-byte writes (156,250 calls), nothing formatted.
#include <string.h>
#include <unistd.h>

int main(void) {
  char block[128];
  memset(block, ' ', sizeof block);
  for (int k = 0; k < 156250; ++k)
    if (write(1, block, sizeof block) != (ssize_t)sizeof block) return 1;
  return 0;
}
