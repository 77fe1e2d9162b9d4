/* reopened_record OPENS: opens a file record of its own on the standard
   output OPENS times, writing a line each time and closing it between, as
   a program written from <kzrt/kzrt.h> may; then a handler takes an
   exception, whose unwinding walks the list of open files, and the program
   ends, which closes the files still listed. */
#include <kzrt/kzrt.h>
#include <stdlib.h>

#include "support/c_program.h"

static kz_file reopened;
static int32_t opens = 1;

static void line(kz_file* file, const char* text, int32_t length, int32_t number) {
  kz_begin_write_text(file);
  kz_write_string(file, length, length, text);
  kz_write_integer(file, 3, number);
  kz_writeln(file);
}

static void take_all(kz_dispatch_context* context) {
  static const uint8_t codes[] = {KZ_ExcepPredefined, KZ_EXCEPTION_LIST_END};
  kz_match_exception_list(context, codes);
}

KZ_PROCEDURE static void raise_and_take(void) {
  KZ_ENTER(frame, KZ_STANDARD_MARKER);
  kz_handler handler;
  if (KZ_PUSH_HANDLER(frame, handler, take_all)) {
    line(kz_standard_output, "taken", 5, handler.taken->code);
    kz_end_handler();
  } else {
    kz_raise_integer_overflow();
    kz_pop_handler(&frame, &handler);
  }
  KZ_LEAVE(frame);
}

KZ_PROCEDURE static void main_body(void) {
  KZ_ENTER(frame, KZ_STANDARD_MARKER);
  for (int32_t i = 1; i <= opens; ++i) {
    kz_open_standard_file(true, &reopened);
    line(&reopened, "open", 4, i);
    kz_close_file(&reopened);
  }
  raise_and_take();
  line(kz_standard_output, "end", 3, opens);
  KZ_LEAVE(frame);
}

KZ_TEST_PROGRAM_IMAGE(main_body);

int main(int argc, char** argv) {
  if (argc == 2) opens = atoi(argv[1]);
  return kz_process_main(1, argv, &image);
}
