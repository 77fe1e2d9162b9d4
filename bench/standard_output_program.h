/* The module start of the benchmarks' C programs on <kzrt/kzrt.h>, as compiled
   code writes it for a program of one module that writes to standard output:
   an init hook that takes the module's flag and opens standard output, and
   the program image around the main body.  Included by one file a program. */
#ifndef KZ_BENCH_STANDARD_OUTPUT_PROGRAM_H
#define KZ_BENCH_STANDARD_OUTPUT_PROGRAM_H

#include <kzrt/kzrt.h>

static uint32_t init_flag = KZ_MODULE_NOT_INITIALIZED;

static bool init_hook(void) {
  if (!kz_take_module_init_flag(&init_flag)) return false;
  kz_open_standard_output_once();
  return true;
}

static const kz_init_hook init_table[] = {init_hook};

/* The program's image and its entry point, MAIN_BODY its main body. */
#define KZ_BENCH_PROGRAM(main_body)                                                     \
  static const kz_program_image image = {main_body, 0, init_table, init_table + 1}; \
  KZ_PROGRAM_MAIN(image)

#endif
