/* B5 by hand in C on <kzrt/kzrt.h>: the peer of b5_concat.kz.  1,000,000
   times r := s1 + " jumps over " + s2 on the temporary stack (the right
   operand pushed first), stored into a bounded string of 80; then r and the
   total length of the results. */
#include "../standard_output_program.h"

static KZ_BOUNDED_STRING(20) s1, s2;
static KZ_BOUNDED_STRING(80) r;

KZ_PROCEDURE static void main_body(void) {
  KZ_ENTER(frame, KZ_STANDARD_MARKER);
  kz_store_bounded_string(s1.places, 20, "The quick brown fox", 19);
  kz_store_bounded_string(s2.places, 20, "the lazy dog.", 13);
  int32_t total = 0;
  for (int32_t k = 1; k <= 1000000; ++k) {
    kz_push_chars(s2.places, kz_bounded_string_length(s2.places, 20));
    kz_push_chars(" jumps over ", 12);
    kz_push_chars(s1.places, kz_bounded_string_length(s1.places, 20));
    kz_concat_temps();
    kz_concat_temps();
    kz_end_bounded_store(r.places, 80, kz_pop_to_string(r.places, 80));
    total += (int32_t)kz_bounded_string_length(r.places, 80);
  }
  kz_begin_write_text(kz_standard_output);
  kz_write_string(kz_standard_output, (int32_t)kz_bounded_string_length(r.places, 80),
                  (int32_t)kz_bounded_string_length(r.places, 80), r.places);
  kz_write_char(kz_standard_output, 1, ' ');
  kz_write_integer(kz_standard_output, 1, total);
  kz_writeln(kz_standard_output);
  KZ_LEAVE(frame);
}

KZ_BENCH_PROGRAM(main_body)
