/* c_bad_sizes CASE: a length or size that no string or block has, given
   to an entry point of <kzrt/kzrt.h> from C.  Each case writes "[" first;
   when the program continues after the report it writes what the entry
   left and "continued".  Exit code 2: an unknown case.

     string-length   kz_write_string with length -5 in a field of 10, then "]"
     allocate-8      kz_heap_allocate(-8): "no block" when the result and the variable are null
     allocate-100000 the same with -100000
     allocate-large  the same with 16777185, one more than the largest block
     free-8          kz_heap_free of an 8-byte block with size -8, then with 8: "released"
     heap-string     kz_new_heap_string with capacity -3: "capacity N" */
#include <kzrt/kzrt.h>
#include <string.h>

static uint32_t init_flag = KZ_MODULE_NOT_INITIALIZED;
static bool init_hook(void) {
  if (!kz_take_module_init_flag(&init_flag)) return false;
  kz_open_standard_output_once();
  return true;
}
static const kz_init_hook init_table[] = {init_hook};

static const char* chosen;

static void text(const char* characters) {
  int32_t length = (int32_t)strlen(characters);
  kz_write_string(kz_standard_output, length, length, characters);
}
static void say(const char* line) {
  kz_begin_write_text(kz_standard_output);
  text(line);
  kz_writeln(kz_standard_output);
}

static void allocate(int32_t size) {
  void* variable = &variable;
  void* block = kz_heap_allocate(size, 1, &variable);
  say(block == NULL && variable == NULL ? "no block" : "a block");
}

KZ_PROCEDURE static void main_body(void) {
  KZ_ENTER(frame, KZ_STANDARD_MARKER);
  kz_set_exit_code(2);
  say("[");
  if (strcmp(chosen, "string-length") == 0) {
    kz_begin_write_text(kz_standard_output);
    kz_write_string(kz_standard_output, -5, 10, "abc");
    text("]");
    kz_writeln(kz_standard_output);
  } else if (strcmp(chosen, "allocate-8") == 0) {
    allocate(-8);
  } else if (strcmp(chosen, "allocate-100000") == 0) {
    allocate(-100000);
  } else if (strcmp(chosen, "allocate-large") == 0) {
    allocate(16777185);
  } else if (strcmp(chosen, "free-8") == 0) {
    void* block = kz_heap_allocate(8, 0, NULL);
    kz_heap_free(block, -8);
    kz_heap_free(block, 8);
    say("released");
  } else if (strcmp(chosen, "heap-string") == 0) {
    uint8_t* string = NULL;
    kz_new_heap_string(&string, -3, 0);
    kz_begin_write_text(kz_standard_output);
    text("capacity ");
    kz_write_integer(kz_standard_output, 0, string == NULL ? -1 : (int32_t)kz_heap_string_capacity(string));
    kz_writeln(kz_standard_output);
  } else {
    KZ_LEAVE(frame);
    return;
  }
  say("continued");
  kz_set_exit_code(0);
  KZ_LEAVE(frame);
}
static const kz_program_image image = {main_body, 0, init_table, init_table + 1};

int main(int argc, char** argv) {
  chosen = argc > 1 ? argv[1] : "";
  return kz_process_main(argc, argv, &image);
}
