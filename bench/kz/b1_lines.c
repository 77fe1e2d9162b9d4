/* B1 by hand in C on <kzrt/kzrt.h>: the peer of b1_lines.kz, the same
   2,000,000 lines (the number right-aligned in 8 places, CR LF). */
#include <kzrt/kzrt.h>

static uint32_t init_flag = KZ_MODULE_NOT_INITIALIZED;

static bool init_hook(void) {
  if (!kz_take_module_init_flag(&init_flag)) return false;
  kz_open_standard_output_once();
  return true;
}

static const kz_init_hook init_table[] = {init_hook};

KZ_PROCEDURE static void main_body(void) {
  KZ_ENTER(frame, KZ_STANDARD_MARKER);
  for (int32_t i = 1; i <= 2000000; ++i) {
    kz_begin_write_text(kz_standard_output);
    kz_write_integer(kz_standard_output, 8, i);
    kz_writeln(kz_standard_output);
  }
  KZ_LEAVE(frame);
}

static const kz_program_image image = {main_body, 0, init_table, init_table + 1};

KZ_PROGRAM_MAIN(image)
