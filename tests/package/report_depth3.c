/* A report of depth 3 for the symbolizer: level_three raises a string-index
   error through an inlined helper; the traceback names level_two and
   main_body.  The test finds the lines by their marks. */
#include <kzrt/kzrt.h>

static inline __attribute__((always_inline)) void check_index(int32_t index) {
  kz_check_string_index(index, 3); /* mark: raise */
}

KZ_PROCEDURE static void level_three(int32_t index) {
  KZ_ENTER(frame, KZ_STANDARD_MARKER);
  check_index(index); /* mark: inlined into */
  KZ_LEAVE(frame);
}

KZ_PROCEDURE static void level_two(int32_t index) {
  KZ_ENTER(frame, KZ_STANDARD_MARKER);
  level_three(index + 1); /* mark: call of level_three */
  KZ_LEAVE(frame);
}

KZ_PROCEDURE static void main_body(void) {
  KZ_ENTER(frame, KZ_STANDARD_MARKER);
  level_two(8); /* mark: call of level_two */
  KZ_LEAVE(frame);
}

static const kz_program_image image = {main_body, 0, 0, 0};
KZ_PROGRAM_MAIN(image)
