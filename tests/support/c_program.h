/* The module start of the tests' C programs on <kzrt/kzrt.h>, as compiled
   code writes it for a program of one module that writes to standard output:
   an init hook that takes the module's flag and opens standard output, then
   the other hooks named, and the program image around the main body.
   Included by one file a program. */
#ifndef KZ_TEST_C_PROGRAM_H
#define KZ_TEST_C_PROGRAM_H

#include <kzrt/kzrt.h>

static uint32_t init_flag = KZ_MODULE_NOT_INITIALIZED;

static bool init_hook(void) {
  if (!kz_take_module_init_flag(&init_flag)) return false;
  kz_open_standard_output_once();
  return true;
}

/* `image`: the program of MAIN_BODY whose init hooks are init_hook and then
   the hooks given after it (none, or the runtime's own, such as
   kz_real_output_module_hook). */
#define KZ_TEST_PROGRAM_IMAGE(main_body, ...)                                   \
  static const kz_init_hook init_table[] = {init_hook, __VA_ARGS__};          \
  static const kz_program_image image = {                                     \
      main_body, 0, init_table, init_table + sizeof init_table / sizeof init_table[0]}

#endif
