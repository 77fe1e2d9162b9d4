/* c_bad_sizes CASE: a length or size that no string or block has, given
   to an entry point of <kzrt/kzrt.h> from C.  Each case writes "[" first;
   when the program continues after the report it writes what the entry
   left and "continued".  Exit code 2: an unknown case.

     string-length   kz_write_string with length -5 in a field of 10, then "]"
     allocate-8      kz_heap_allocate(-8): "no block" when the result and the variable are null
     allocate-100000 the same with -100000
     allocate-large  the same with 16777185, one more than the largest block
     free-8          kz_heap_free of an 8-byte block with size -8, then with 8: "released"
     heap-string     kz_new_heap_string with capacity -3: "capacity N"

   The cases after these give -5 (4294967291 as uint32_t) to an entry that
   takes a length, count or capacity unsigned; "untouched" says that the
   places around the string kept their bytes. */
#include <kzrt/kzrt.h>
#include <string.h>

#include "support/c_program.h"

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

static void allocate_8(void) { allocate(-8); }
static void allocate_100000(void) { allocate(-100000); }
static void allocate_large(void) { allocate(16777185); }

static void string_length(void) {
  kz_begin_write_text(kz_standard_output);
  kz_write_string(kz_standard_output, -5, 10, "abc");
  text("]");
  kz_writeln(kz_standard_output);
}
static void free_8(void) {
  void* block = kz_heap_allocate(8, 0, NULL);
  kz_heap_free(block, -8);
  kz_heap_free(block, 8);
  say("released");
}
static void heap_string(void) {
  uint8_t* string = NULL;
  kz_new_heap_string(&string, -3, 0);
  kz_begin_write_text(kz_standard_output);
  text("capacity ");
  kz_write_integer(kz_standard_output, 0, string == NULL ? -1 : (int32_t)kz_heap_string_capacity(string));
  kz_writeln(kz_standard_output);
}

static void say_number(const char* what, int32_t value) {
  kz_begin_write_text(kz_standard_output);
  text(what);
  kz_write_integer(kz_standard_output, 0, value);
  kz_writeln(kz_standard_output);
}

/* A bounded string of capacity 10 and the places on either side of it, all
   'x'; the store operations below are given them. */
static uint8_t area[32];
static uint8_t* const places = area + 8;
static void fill_area(void) { memset(area, 'x', sizeof area); }
static void say_untouched(void) {
  for (size_t i = 0; i < sizeof area; ++i)
    if (area[i] != 'x') {
      say("written");
      return;
    }
  say("untouched");
}

static const uint32_t negative = (uint32_t)-5;

static void push_chars(void) {
  kz_push_chars("abc", negative);
  say_number("length ", (int32_t)kz_drop_temp());
}
/* The top of the temporary stack, whose region exists once a temporary has
   been pushed. */
static kz_temp_mark temp_mark(void) {
  kz_push_chars("", 0);
  kz_drop_temp();
  return kz_record_temp_position();
}

static void pop_to_string(void) {
  fill_area();
  kz_temp_mark mark = temp_mark();
  kz_push_chars("abc", 3);
  kz_string_destination end = kz_pop_to_string(places, negative);
  say_number("free ", (int32_t)end.free);
  say(kz_record_temp_position() == mark && end.next == places ? "released" : "kept");
  say_untouched();
}
static void copy_chars_count(void) {
  fill_area();
  kz_string_destination d = {places, 10};
  kz_copy_chars("abc", negative, &d);
  say_number("free ", (int32_t)d.free);
  say_untouched();
}
static void copy_chars_free(void) {
  fill_area();
  kz_string_destination d = {places, negative};
  kz_copy_chars("abc", 3, &d);
  say_number("free ", (int32_t)d.free);
  say_untouched();
}
static void append_char(void) {
  fill_area();
  kz_string_destination d = {places, negative};
  kz_append_char('a', &d);
  say_number("free ", (int32_t)d.free);
  say_untouched();
}
static void end_store_capacity(void) {
  fill_area();
  kz_string_destination end = {places + 3, 7};
  kz_end_bounded_store(places, negative, end);
  say_untouched();
}
static void end_store_free(void) {
  fill_area();
  kz_string_destination end = {places + 3, negative};
  kz_end_bounded_store(places, 10, end);
  say_untouched();
}
static void pad_with_blanks(void) {
  fill_area();
  kz_string_destination end = {places + 3, negative};
  kz_pad_with_blanks(end);
  say_untouched();
}
static void bounded_length(void) {
  fill_area();
  say_number("length ", (int32_t)kz_bounded_string_length(places, negative));
}
static void store_bounded_capacity(void) {
  fill_area();
  kz_store_bounded_string(places, negative, "abc", 3);
  say_untouched();
}
static void store_bounded_length(void) {
  fill_area();
  kz_store_bounded_string(places, 10, "abc", negative);
  say_untouched();
}
static void store_array_places(void) {
  fill_area();
  kz_store_char_array(places, negative, "abc", 3);
  say_untouched();
}
static void store_array_length(void) {
  fill_area();
  kz_store_char_array(places, 10, "abc", negative);
  say_untouched();
}
static void substring(void) {
  const char* s = "abc";
  kz_substring part = kz_substring_bounds(s, negative, 2, 10);
  say_number(part.first == (const uint8_t*)s ? "at the start, count " : "elsewhere, count ", (int32_t)part.count);
}
static void equal_strings(void) { say(kz_equal_strings("abc", 3, "abc", negative) ? "equal" : "unequal"); }
static void index_of_char(void) { say_number("position ", (int32_t)kz_index_of_char("abc", negative, 'z')); }
/* The size of the value left on the temporary stack, which ends where the
   temporary ended. */
static void char_array_value(void) {
  kz_temp_mark mark = temp_mark();
  kz_push_chars("abc", 3);
  uint8_t* value = kz_temp_to_char_array(negative);
  say_number("value of bytes: ", (int32_t)(mark - value));
  kz_restore_temp_position(mark);
}
static void bounded_value(void) {
  kz_temp_mark mark = temp_mark();
  kz_push_chars("abc", 3);
  uint8_t* value = kz_temp_to_bounded_value(negative);
  say_number("value of bytes: ", (int32_t)(mark - value));
  say_number("length ", (int32_t)kz_bounded_string_length(value, 0));
  kz_restore_temp_position(mark);
}
static void read_string(void) {
  kz_file source;
  kz_begin_read_str(&source, negative, (const uint8_t*)"abc");
  fill_area();
  kz_char_destination d = {places, 10};
  kz_read_chars(&source, &d);
  say_number("read ", 10 - d.count);
  say(kz_eof(&source) ? "end of file" : "more to read");
}
static void read_line(void) {
  kz_file source;
  kz_begin_read_str(&source, 3, (const uint8_t*)"abc");
  fill_area();
  kz_read_line(&source, places, negative);
  say_untouched();
}

static const struct {
  const char* name;
  void (*run)(void);
} cases[] = {
    {"string-length", string_length},
    {"allocate-8", allocate_8},
    {"allocate-100000", allocate_100000},
    {"allocate-large", allocate_large},
    {"free-8", free_8},
    {"heap-string", heap_string},
    {"push-chars", push_chars},
    {"pop-to-string", pop_to_string},
    {"copy-chars-count", copy_chars_count},
    {"copy-chars-free", copy_chars_free},
    {"append-char", append_char},
    {"end-store-capacity", end_store_capacity},
    {"end-store-free", end_store_free},
    {"pad-with-blanks", pad_with_blanks},
    {"bounded-length", bounded_length},
    {"store-bounded-capacity", store_bounded_capacity},
    {"store-bounded-length", store_bounded_length},
    {"store-array-places", store_array_places},
    {"store-array-length", store_array_length},
    {"substring", substring},
    {"equal-strings", equal_strings},
    {"index-of-char", index_of_char},
    {"char-array-value", char_array_value},
    {"bounded-value", bounded_value},
    {"read-string", read_string},
    {"read-line", read_line},
};

KZ_PROCEDURE static void main_body(void) {
  KZ_ENTER(frame, KZ_STANDARD_MARKER);
  kz_set_exit_code(2);
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    if (strcmp(chosen, cases[i].name) == 0) {
      say("[");
      cases[i].run();
      say("continued");
      kz_set_exit_code(0);
    }
  KZ_LEAVE(frame);
}
KZ_TEST_PROGRAM_IMAGE(main_body);

int main(int argc, char** argv) {
  chosen = argc > 1 ? argv[1] : "";
  return kz_process_main(argc, argv, &image);
}
