/* Program textplay1 compiled to C: the statements of textplay1.cpp in the
   same order, through the C interface, with the same output byte for byte.
   Prefixes and substrings of a string variable, concatenation of variables
   with a literal, and assignment to a two-character slice. */
#include <kzrt/kzrt.h>

__attribute__((unused)) static const uint8_t module_name[] = {9, 't', 'e', 'x', 't', 'p', 'l', 'a', 'y', '1'};
/* The literal texts, back to back without length bytes. */
static const char texts[] = "1234567890The quick brown foxthe lazy dog. laughs at ";
#define DIGITS (texts)           /* 10 characters */
#define QUICK_FOX (texts + 10)   /* 19 */
#define LAZY_DOG (texts + 29)    /* 13 */
#define LAUGHS_AT (texts + 42)   /* 11 */

static bool module_init_hook(void);

/* The program's data: its module init table, its init flag, then the
   module variables. */
static const kz_init_hook module_init_table[] = {module_init_hook};
static uint32_t module_init_flag = KZ_MODULE_NOT_INITIALIZED;
static KZ_BOUNDED_STRING(20) s1, s2;
static int32_t i;

KZ_PROCEDURE static void module_check_entry(uint32_t expected_version) { (void)expected_version; }

static bool module_init_hook(void) {
  if (!kz_take_module_init_flag(&module_init_flag)) return false;
  kz_open_standard_output_once();
  return true;
}

/* Writes the top temporary in a field as wide as it is and releases it. */
static inline __attribute__((always_inline)) void write_top_temp(void) {
  int32_t n = (int32_t)kz_top_temp_length();
  kz_write_string(kz_standard_output, n, n, kz_top_temp_characters());
  kz_drop_temp();
}

static inline __attribute__((always_inline)) void write_variable(const uint8_t* places) {
  int32_t n = (int32_t)kz_bounded_string_length(places, 20);
  kz_write_string(kz_standard_output, n, n, places);
}

KZ_PROCEDURE static void main_body(void) {
  KZ_ENTER(frame, KZ_STANDARD_MARKER);
  kz_store_bounded_string(s1.places, 20, DIGITS, 10);
  for (i = 1; i <= 10; ++i) {
    kz_begin_write_text(kz_standard_output);
    kz_push_chars(s1.places, (uint32_t)i);
    write_top_temp();
    kz_write_char(kz_standard_output, 1, '.');
    uint32_t length = kz_bounded_string_length(s1.places, 20);
    kz_substring tail = kz_substring_bounds(s1.places, length, i + 1, (int32_t)length);
    kz_push_chars(tail.first, tail.count);
    write_top_temp();
    kz_writeln(kz_standard_output);
  }

  kz_store_bounded_string(s1.places, 20, QUICK_FOX, 19);
  kz_store_bounded_string(s2.places, 20, LAZY_DOG, 13);

  /* s1 + " jumps over " + s2: the right operand first. */
  kz_begin_write_text(kz_standard_output);
  kz_push_chars(s2.places, kz_bounded_string_length(s2.places, 20));
  kz_push_temp_word(0);
  kz_push_temp_word(KZ_TEMP_GROUP('v', 'e', 'r', ' '));
  kz_push_temp_word(KZ_TEMP_GROUP('p', 's', ' ', 'o'));
  kz_push_temp_word(KZ_TEMP_GROUP(' ', 'j', 'u', 'm'));
  kz_push_temp_word(KZ_STRING_DESCRIPTOR(12));
  kz_push_chars(s1.places, kz_bounded_string_length(s1.places, 20));
  kz_concat_temps();
  kz_concat_temps();
  kz_write_string(kz_standard_output, 44, 44, kz_top_temp_characters());
  kz_drop_temp();
  kz_writeln(kz_standard_output);

  /* s1[5..6] := "sl"; s2[5..6] := "do". */
  kz_push_temp_word(KZ_TEMP_GROUP('s', 'l', 0, 0));
  kz_push_temp_word(KZ_STRING_DESCRIPTOR(2));
  kz_pad_with_blanks(kz_pop_to_string(s1.places + 4, 2));
  kz_push_temp_word(KZ_TEMP_GROUP('d', 'o', 0, 0));
  kz_push_temp_word(KZ_STRING_DESCRIPTOR(2));
  kz_pad_with_blanks(kz_pop_to_string(s2.places + 4, 2));

  kz_begin_write_text(kz_standard_output);
  write_variable(s1.places);
  kz_write_string(kz_standard_output, 11, 11, LAUGHS_AT);
  write_variable(s2.places);
  kz_writeln(kz_standard_output);
  KZ_LEAVE(frame);
}

static const kz_program_image image = {main_body, module_check_entry, module_init_table,
                                       module_init_table + sizeof module_init_table / sizeof module_init_table[0]};

KZ_PROGRAM_MAIN(image)
