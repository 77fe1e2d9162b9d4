/* The entry points of <kzrt/kzrt.h> that the samples, the examples and the
   guide do not reach, each called once from C with a result that tells one
   operation from another; c_interface_test.cpp holds the lines it prints. */
#include <kzrt/kzrt.h>
#include <string.h>

/* Runs entry points of the library from a C program and prints a line for most results, which a
   separate test compares exactly, so the order and widths of the writes matter. The image at the
   end hands the library the main body, the module check and the initialisation table. The main
   body goes through an output record of its own, reading from a string, temporaries and fixed-size
   arrays, then raises six exceptions in turn and ends with a page. */
static uint32_t init_flag = KZ_MODULE_NOT_INITIALIZED;
static bool init_hook(void) {
  /* Without the flag the hook returns false before opening anything, so the opening is tied to
     taking the flag. */
  if (!kz_take_module_init_flag(&init_flag)) return false;
  kz_open_standard_output_once();
  return true;
}
static const kz_init_hook init_table[] = {init_hook};

/* The module check of an imported module whose version matches. */
static const uint8_t lib_name[] = {3, 'l', 'i', 'b'};
KZ_PROCEDURE static void lib_check(uint32_t expected) {
  if (kz_check_module_version(lib_name, 2, expected, __builtin_return_address(0))) return;
  kz_end_module_check();
}
KZ_PROCEDURE static void main_check(uint32_t expected) {
  (void)expected;
  /* Passes the same version number, 2, that lib_check gives as its own, so the check finds a
     match. */
  lib_check(2);
}

static kz_file own_output;

/* "label value" on a line of its own. */
static void show(const char* label, int32_t value) {
  kz_begin_write_text(kz_standard_output);
  /* A width equal to the length writes the label whole and unpadded; the integer's width of 0
     below likewise adds no blanks. */
  kz_write_string(kz_standard_output, (int32_t)strlen(label), (int32_t)strlen(label), label);
  kz_write_char(kz_standard_output, 1, ' ');
  kz_write_integer(kz_standard_output, 0, value);
  kz_writeln(kz_standard_output);
}
static void show_chars(const char* label, const void* characters, int32_t length) {
  kz_begin_write_text(kz_standard_output);
  kz_write_string(kz_standard_output, (int32_t)strlen(label), (int32_t)strlen(label), label);
  /* Width 2 supplies the blank between label and bracket. The brackets make trailing blanks
     visible, as in "[xy    ]". */
  kz_write_char(kz_standard_output, 2, '[');
  kz_write_string(kz_standard_output, length, length, characters);
  kz_write_char(kz_standard_output, 1, ']');
  kz_writeln(kz_standard_output);
}
static void push(const char* text) { kz_push_chars(text, (uint32_t)strlen(text)); }

static void take_all(kz_dispatch_context* context) {
  static const uint8_t codes[] = {KZ_ExcepPredefined, KZ_EXCEPTION_LIST_END};
  kz_match_exception_list(context, codes);
}

/* Raises in the way `which` selects and shows the exception taken. */
KZ_PROCEDURE static void raise_and_take(int32_t which) {
  KZ_ENTER(frame, KZ_STANDARD_MARKER);
  kz_handler handler;
  /* The first branch runs once an exception has been taken; the else branch is the protected part
     that raises it. */
  if (KZ_PUSH_HANDLER(frame, handler, take_all)) {
    kz_begin_write_text(kz_standard_output);
    kz_write_string(kz_standard_output, 6, 6, "raised");
    /* The widths 2, 3, 3, 4 and 2 separate the columns, so case 0 prints "raised 0 58  6   5 1". */
    kz_write_integer(kz_standard_output, 2, which);
    kz_write_integer(kz_standard_output, 3, handler.taken->code);
    kz_write_integer(kz_standard_output, 3, handler.taken->qualifier);
    kz_write_integer(kz_standard_output, 4, handler.taken->information);
    kz_write_integer(kz_standard_output, 2, kz_exception_is_a(KZ_ExcepLanguage, handler.taken));
    kz_writeln(kz_standard_output);
    kz_end_handler();
  } else {
    int32_t local = 0;
    switch (which) {
      case 0: kz_raise_at(KZ_ExcepDate, KZ_QUALIFIER_WORD(KZ_ExcepInputValue, 0), 5, __builtin_return_address(0)); break;
      case 1: kz_raise_integer_overflow(); break;
      case 2: kz_check_range(7, 0, 5); break;
      case 3: kz_raise_case_error(9, __builtin_return_address(0)); break;
      /* The pushed text is the temporary that goes with the failed assertion. */
      case 4: push("no"); kz_check_assertion(false); break;
      /* The address of a local variable serves as a pointer that does not come from the heap. */
      case 5: kz_check_heap_pointer(&local); break;
      default: break;
    }
    /* Reached when the chosen case returns without raising, as the default does. The handler is a
       local, so it has to come off before the function returns. */
    kz_pop_handler(&frame, &handler);
  }
  KZ_LEAVE(frame);
}

KZ_PROCEDURE static void main_body(void) {
  KZ_ENTER(frame, KZ_STANDARD_MARKER);
  /* A record of its own on handle 1, flushed by its closing, before
     anything else that the standard output holds. */
  kz_open_standard_file(true, &own_output);
  kz_begin_write_text(&own_output);
  kz_write_string(&own_output, 10, 10, "own record");
  kz_writeln(&own_output);
  kz_close_file(&own_output);

  /* Reading a string. */
  static const char text[] = "42 x\r\nz";
  kz_file input;
  memset(&input, 0, sizeof input);
  /* The 7 leaves out the terminating zero: four characters, CR, LF and 'z'. */
  kz_begin_read_str(&input, 7, (const uint8_t*)text);
  uint8_t read[8];
  kz_char_destination destination = {read, 8};
  kz_read_chars(&input, &destination);
  /* The count in the destination is the room left. Reading stops at the line end after "42 x", so
     4 of 8 remain and the length is 4. */
  show_chars("read", read, 8 - destination.count);
  show("eoln", kz_eoln(&input));
  /* One step passes both CR and LF, so the next character is 'z'. */
  kz_get(&input);
  show_chars("next", kz_buffer_variable(&input), 1);
  show("eof", kz_eof(&input));
  kz_get(&input);
  kz_get(&input);
  show("eof at the end", kz_eof(&input));
  int32_t value = 0;
  show("digit", kz_accumulate_digit('4', &value));
  kz_accumulate_digit('2', &value);
  show("value", value);
  /* Another digit would pass the largest int32_t. The call then returns true and leaves the value
     unchanged, which the next two lines show. */
  value = 2147483647;
  show("overflow", kz_accumulate_digit('1', &value));
  show("value after overflow", value == 2147483647);

  /* Temporaries. */
  kz_temp_mark mark = kz_record_temp_position();
  push("  ab  ");
  kz_trim_right();
  show("trimmed right", (int32_t)kz_top_temp_length());
  kz_trim_left();
  show_chars("trimmed", kz_top_temp_characters(), (int32_t)kz_top_temp_length());
  kz_drop_temp();
  push("hello");
  kz_tail_substring(3);
  show_chars("tail", kz_top_temp_characters(), (int32_t)kz_top_temp_length());
  kz_drop_temp();
  show("equal with blanks", kz_equal_strings("ab", 2, "ab  ", 4));
  push("abd");
  push("abc");
  int32_t order = kz_compare_temps();
  /* Reduces the result to -1, 0 or 1, since only its sign matters. "abd" lies below "abc" and is
     the greater, which gives 1. */
  show("lower after top", (order > 0) - (order < 0));
  show("equal temps", kz_equal_temps());
  kz_drop_temp();
  kz_drop_temp();
  push("banana");
  push("nan");
  /* Positions count from 1: "nan" first occurs in "banana" at 3. */
  show("index", (int32_t)kz_index_of());
  kz_restore_temp_position(mark);
  show("char index", (int32_t)kz_index_of_char("banana", 6, 'n'));
  uint8_t short_string[8];
  push("shorter");
  /* The limit of 5 cuts "shorter" to "short". Byte 0 holds the length and the characters start at
     byte 1. */
  kz_pop_to_short_string(short_string, 5);
  show_chars("short", short_string + 1, short_string[0]);
  kz_push_short_string(short_string);
  show("pushed short", (int32_t)kz_top_temp_length());
  uint8_t first = kz_pop_to_char();
  show_chars("popped char", &first, 1);
  push("ab");
  show_chars("char array value", kz_temp_to_char_array(6), 6);
  push("xyz");
  show("bounded value", (int32_t)kz_bounded_string_length(kz_temp_to_bounded_value(5), 5));
  push("abcdef");
  show("short value", kz_temp_to_short_value(4)[0]);
  kz_restore_temp_position(mark);
  uint8_t array[6];
  kz_string_destination place = {array, 6};
  /* The copy and the append move the destination on, so 'd' lands after "abc" and the padding
     fills the 2 places left. */
  kz_copy_chars("abc", 3, &place);
  kz_append_char('d', &place);
  kz_pad_with_blanks(place);
  show_chars("built", array, 6);
  kz_store_char_array(array, 6, "xy", 2);
  show_chars("char array", array, 6);

  /* Raising. */
  for (int32_t which = 0; which <= 5; ++which) raise_and_take(which);

  kz_begin_write_text(kz_standard_output);
  kz_write_char(kz_standard_output, 1, 'x');
  kz_page(kz_standard_output);
  KZ_LEAVE(frame);
}

/* The last two members are the start of the table and the place after its end, so adding a hook
   means raising the 1. */
static const kz_program_image image = {main_body, main_check, init_table, init_table + 1};
KZ_PROGRAM_MAIN(image)
