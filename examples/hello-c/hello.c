/* A first program on the runtime, in C: a procedure with a 40 KB local
   array, a handler that takes a string-index error, a heap string and a
   real.  It prints what examples/expected-output.txt holds. */
#include <kzrt/kzrt.h>

static uint32_t init_flag = KZ_MODULE_NOT_INITIALIZED;

static bool init_hook(void) {
  if (!kz_take_module_init_flag(&init_flag)) return false;
  kz_open_standard_output_once();
  return true;
}

/* The program's modules first, then the real-output module. */
static const kz_init_hook init_table[] = {init_hook, kz_real_output_module_hook};

static void write_text(const void* text, int32_t length) {
  kz_write_string(kz_standard_output, length, length, text);
}

/* The sum of 1..10240, kept in a 40 KB local array. */
KZ_PROCEDURE static int32_t sum_in_array(void) {
  KZ_ENTER(frame, KZ_STANDARD_MARKER);
  volatile int32_t numbers[10240];
  for (int32_t i = 0; i < 10240; ++i) numbers[i] = i + 1;
  int32_t sum = 0;
  for (int32_t i = 0; i < 10240; ++i) sum += numbers[i];
  KZ_LEAVE(frame);
  return sum;
}

static void take_string_index(kz_dispatch_context* context) {
  static const uint8_t codes[] = {KZ_ExcepStringIndex, KZ_EXCEPTION_LIST_END};
  kz_match_exception_list(context, codes);
}

KZ_PROCEDURE static void main_body(void) {
  KZ_ENTER(frame, KZ_STANDARD_MARKER);
  kz_begin_write_text(kz_standard_output);
  write_text("sum ", 4);
  kz_write_integer(kz_standard_output, 0, sum_in_array());
  kz_writeln(kz_standard_output);

  kz_handler handler;
  if (KZ_PUSH_HANDLER(frame, handler, take_string_index)) {
    kz_begin_write_text(kz_standard_output);
    write_text("taken: exception ", 17);
    kz_write_integer(kz_standard_output, 0, handler.taken->code);
    write_text(", index ", 8);
    kz_write_integer(kz_standard_output, 0, handler.taken->information);
    kz_writeln(kz_standard_output);
    kz_end_handler();
  } else {
    kz_check_string_index(7, 5);
    kz_pop_handler(&frame, &handler);
  }

  uint8_t* text;
  kz_new_heap_string(&text, 40, 0);
  kz_store_bounded_string(text, kz_heap_string_capacity(text), "kept on the heap", 16);
  kz_begin_write_text(kz_standard_output);
  write_text(text, (int32_t)kz_heap_string_length(text));
  kz_writeln(kz_standard_output);
  kz_dispose_heap_string(text);

  kz_begin_write_text(kz_standard_output);
  write_text("pi is about", 11);
  kz_write_real_fixed(kz_standard_output, 4, 8, 3.14159265);
  kz_writeln(kz_standard_output);
  KZ_LEAVE(frame);
}

static const kz_program_image image = {main_body, 0, init_table,
                                       init_table + sizeof init_table / sizeof init_table[0]};

KZ_PROGRAM_MAIN(image)
