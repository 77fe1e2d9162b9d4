/* write_strings: a write statement into a string, from C through
   <kzrt/kzrt.h> alone.

     write_strings TARGET PAD CHECK ITEM...

   TARGET is a capacity (a bounded string of that many places; a negative
   one is passed as C converts it) or heap:N (a heap string of capacity N);
   PAD is pad or nopad; CHECK is off, on (the string-overflow check in the
   writing procedure's marker) or handled (on, with a handler that takes
   Writestr).  Each ITEM is c:CHAR:WIDTH, s:TEXT:WIDTH, i:VALUE:WIDTH,
   f:VALUE:WIDTH (a real in floating-point form) or x:VALUE:DIGITS:WIDTH (a
   real with DIGITS decimals).  The program prints

     R=RESULT [CHARACTERS] after=BYTE free=FREE length=LENGTH

   the result of kz_end_write_str, the first RESULT places, the byte after
   them, the free count stored after the places and the length read back
   (free and length are - for a capacity that no bounded string has); the
   places start as '#'.  A taken exception prints "taken" and the same
   line; then "done". */
#include <kzrt/kzrt.h>
#include <stdlib.h>
#include <string.h>

#include "support/c_program.h"

static uint8_t storage[70000];
static uint8_t* places = storage;
static uint32_t capacity;
static bool heap;
static int item_count;
static char** items;
static bool pad;
static volatile uint32_t result;

/* In pieces: a field is at most 32760 places. */
static void say(const void* text, uint32_t length) {
  const uint8_t* at = text;
  for (; length > 32760; length -= 32760, at += 32760) kz_write_string(kz_standard_output, 32760, 32760, at);
  kz_write_string(kz_standard_output, (int32_t)length, (int32_t)length, at);
}
static void say_number(int64_t value) { kz_write_integer(kz_standard_output, 0, (int32_t)value); }

static void show(void) {
  kz_begin_write_text(kz_standard_output);
  say("R=", 2);
  say_number(result);
  say(" [", 2);
  say(places, result);
  say("] after=", 8);
  say_number(places[result]);
  say(" free=", 6);
  if (heap || capacity <= 65535) {
    uint16_t free_count;
    memcpy(&free_count, places + capacity, sizeof free_count);
    say_number(free_count);
    say(" length=", 8);
    say_number(heap ? kz_heap_string_length(places) : kz_bounded_string_length(places, capacity));
  } else {
    say("- length=-", 10);
  }
  kz_writeln(kz_standard_output);
}

/* The next field of an item, up to ':' or its end. */
static char* field(char** at) {
  char* start = *at;
  char* colon = strchr(start, ':');
  if (colon) {
    *colon = 0;
    *at = colon + 1;
  } else {
    *at = start + strlen(start);
  }
  return start;
}

static void write_item(kz_file* target, char* item) {
  char* at = item + 2;
  char kind = item[0];
  char* value = field(&at);
  if (kind == 'x') {
    int32_t digits = (int32_t)strtol(field(&at), 0, 10);
    kz_write_real_fixed(target, digits, (int32_t)strtol(field(&at), 0, 10), strtod(value, 0));
    return;
  }
  int32_t width = (int32_t)strtol(field(&at), 0, 10);
  if (kind == 'c') kz_write_char(target, width, (uint8_t)value[0]);
  if (kind == 's') kz_write_string(target, (int32_t)strlen(value), width, value);
  if (kind == 'i') kz_write_integer(target, width, (int32_t)strtol(value, 0, 10));
  if (kind == 'f') kz_write_real_float(target, width, strtod(value, 0));
}

/* The statement, in a procedure whose marker has the check bits given. */
KZ_PROCEDURE static void write_statement(uint32_t marker) {
  KZ_ENTER(frame, marker);
  kz_file target;
  if (heap)
    kz_begin_write_str_heap(&target, places);
  else
    kz_begin_write_str(&target, places, capacity);
  for (int k = 0; k < item_count; ++k) write_item(&target, items[k]);
  result = kz_end_write_str(&target, pad);
  KZ_LEAVE(frame);
}

static void take_writestr(kz_dispatch_context* context) {
  static const uint8_t codes[] = {KZ_ExcepWritestr, KZ_EXCEPTION_LIST_END};
  kz_match_exception_list(context, codes);
}

KZ_PROCEDURE static void main_body(void) {
  KZ_ENTER(frame, KZ_STANDARD_MARKER);
  int32_t count = kz_argument_count();
  static char arguments[16][256];
  for (int32_t k = 1; k <= count && k < 16; ++k) {
    kz_substring a = kz_argument(k);
    memcpy(arguments[k], a.first, a.count < 255 ? a.count : 255);
  }
  static char* item_list[16];
  for (int32_t k = 4; k <= count && k < 16; ++k) item_list[k - 4] = arguments[k];
  items = item_list;
  item_count = count >= 4 ? count - 3 : 0;
  memset(storage, '#', sizeof storage);
  if (strncmp(arguments[1], "heap:", 5) == 0) {
    heap = true;
    uint8_t* first;
    kz_new_heap_string(&first, (int32_t)strtol(arguments[1] + 5, 0, 10), 0);
    places = first;
    capacity = kz_heap_string_capacity(first);
  } else {
    capacity = (uint32_t)strtoll(arguments[1], 0, 10);
  }
  pad = strcmp(arguments[2], "pad") == 0;
  uint32_t marker = KZ_STANDARD_MARKER;
  if (strcmp(arguments[3], "off") != 0) marker |= KZ_MARKER_STRING_OVERFLOW_CHECK;
  kz_handler handler;
  if (strcmp(arguments[3], "handled") == 0 && KZ_PUSH_HANDLER(frame, handler, take_writestr)) {
    kz_end_handler();
    kz_begin_write_text(kz_standard_output);
    say("taken", 5);
    kz_writeln(kz_standard_output);
    result = heap ? kz_heap_string_length(places) : kz_bounded_string_length(places, capacity);
  } else {
    write_statement(marker);
    if (strcmp(arguments[3], "handled") == 0) kz_pop_handler(&frame, &handler);
  }
  show();
  kz_begin_write_text(kz_standard_output);
  say("done", 4);
  kz_writeln(kz_standard_output);
  KZ_LEAVE(frame);
}
KZ_TEST_PROGRAM_IMAGE(main_body, kz_real_output_module_hook);
KZ_PROGRAM_MAIN(image)
