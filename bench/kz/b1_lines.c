/* B1 by hand in C on <kzrt/kzrt.h>: the peer of b1_lines.kz, the same
   2,000,000 lines (the number right-aligned in 8 places, CR LF). */
#include "../standard_output_program.h"

KZ_PROCEDURE static void main_body(void) {
  KZ_ENTER(frame, KZ_STANDARD_MARKER);
  for (int32_t i = 1; i <= 2000000; ++i) {
    kz_begin_write_text(kz_standard_output);
    kz_write_integer(kz_standard_output, 8, i);
    kz_writeln(kz_standard_output);
  }
  KZ_LEAVE(frame);
}

KZ_BENCH_PROGRAM(main_body)
