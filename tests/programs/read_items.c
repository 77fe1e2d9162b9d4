/* read_items: named files, reading items and the argument table, from C
   through <kzrt/kzrt.h> alone.  `read_items COMMAND ARGUMENTS...`:

     ints NAME | ints-stdin | ints-string TEXT   each integer on a line
     reals NAME                                  each real's bits in hex
     lines NAME CAPACITY                         each line, [cut] to a heap string
     bounded NAME                                each line into a string(5)
     chars NAME                                  each character's code
     write NAME TEXT | append NAME TEXT          TEXT as a line of the file
     unclosed NAME TEXT                          TEXT without a line end, never closed
     reopen FIRST SECOND                         one record written on two names
     delete NAME | rename OLD NEW
     refuse-nul | refuse-long | refuse-mode      names and modes that are refused
     handled NAME                                integers, a bad one taken and passed
     args                                        the argument table */
#include <kzrt/kzrt.h>
#include <string.h>

#include "support/c_program.h"

static kz_file file;
static kz_file second;

static void say(const void* text, int32_t length) {
  kz_begin_write_text(kz_standard_output);
  kz_write_string(kz_standard_output, length, length, text);
  kz_writeln(kz_standard_output);
}
static void say_integer(int32_t value) {
  kz_begin_write_text(kz_standard_output);
  kz_write_integer(kz_standard_output, 0, value);
  kz_writeln(kz_standard_output);
}
static bool is(kz_substring s, const char* text) {
  return s.count == strlen(text) && memcmp(s.first, text, s.count) == 0;
}
static int32_t to_integer(kz_substring s) {
  int32_t value = 0;
  for (uint32_t i = 0; i < s.count; ++i) value = value * 10 + (s.first[i] - '0');
  return value;
}

/* Skips blanks, tabs and line ends; true at the end of the file. */
static bool at_end(kz_file* f) {
  for (;;) {
    if (kz_eof(f)) return true;
    if (kz_eoln(f)) {
      kz_readln(f);
      continue;
    }
    uint8_t c = *kz_buffer_variable(f);
    if (c != ' ' && c != '\t') return false;
    kz_get(f);
  }
}

static void integers(kz_file* f) {
  while (!at_end(f)) say_integer(kz_read_integer(f));
}

static void reals(kz_file* f) {
  while (!at_end(f)) {
    double value = kz_read_real(f);
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    char hex[16];
    for (int i = 0; i < 16; ++i) hex[i] = "0123456789abcdef"[(bits >> (60 - 4 * i)) & 15];
    say(hex, 16);
  }
}

static void take_input_errors(kz_dispatch_context* context) {
  static const uint8_t codes[] = {KZ_ExcepInputInteger, KZ_EXCEPTION_LIST_END};
  kz_match_exception_list(context, codes);
}

KZ_PROCEDURE static void handled(kz_file* f) {
  KZ_ENTER(frame, KZ_STANDARD_MARKER);
  while (!at_end(f)) {
    kz_handler handler;
    if (KZ_PUSH_HANDLER(frame, handler, take_input_errors)) {
      say("bad number, line passed over", 28);
      kz_end_handler();
      kz_readln(f);
    } else {
      say_integer(kz_read_integer(f));
      kz_pop_handler(&frame, &handler);
    }
  }
  KZ_LEAVE(frame);
}

KZ_PROCEDURE static void main_body(void) {
  KZ_ENTER(frame, KZ_STANDARD_MARKER);
  kz_substring command = kz_argument(1);
  kz_substring a = kz_argument_count() >= 2 ? kz_argument(2) : command;
  kz_substring b = kz_argument_count() >= 3 ? kz_argument(3) : command;
  int32_t la = (int32_t)a.count, lb = (int32_t)b.count;
  if (is(command, "ints")) {
    kz_open_named_file(&file, KZ_OPEN_READ, la, a.first);
    integers(&file);
  } else if (is(command, "ints-stdin")) {
    kz_open_standard_file(false, &file);
    integers(&file);
  } else if (is(command, "ints-string")) {
    kz_begin_read_str(&file, a.count, a.first);
    integers(&file);
  } else if (is(command, "reals")) {
    kz_open_named_file(&file, KZ_OPEN_READ, la, a.first);
    reals(&file);
  } else if (is(command, "lines")) {
    uint8_t* line;
    kz_new_heap_string(&line, to_integer(b), 0);
    kz_open_named_file(&file, KZ_OPEN_READ, la, a.first);
    while (!kz_eof(&file)) {
      kz_read_line_heap(&file, line);
      kz_begin_write_text(kz_standard_output);
      kz_write_char(kz_standard_output, 1, '[');
      kz_write_string(kz_standard_output, (int32_t)kz_heap_string_length(line), (int32_t)kz_heap_string_length(line), line);
      kz_write_char(kz_standard_output, 1, ']');
      kz_writeln(kz_standard_output);
    }
    kz_dispose_heap_string(line);
  } else if (is(command, "bounded")) {
    KZ_BOUNDED_STRING(5) line;
    kz_open_named_file(&file, KZ_OPEN_READ, la, a.first);
    while (!kz_eof(&file)) {
      kz_read_line(&file, line.places, 5);
      say(line.places, (int32_t)kz_bounded_string_length(line.places, 5));
    }
  } else if (is(command, "chars")) {
    kz_open_named_file(&file, KZ_OPEN_READ, la, a.first);
    while (!kz_eof(&file)) say_integer(kz_read_char(&file));
  } else if (is(command, "write") || is(command, "append") || is(command, "unclosed")) {
    kz_open_named_file(&file, is(command, "append") ? KZ_OPEN_APPEND : KZ_OPEN_WRITE, la, a.first);
    kz_begin_write_text(&file);
    kz_write_string(&file, lb, lb, b.first);
    if (is(command, "unclosed")) {
      kz_end_write(&file);
    } else {
      kz_writeln(&file);
      kz_close_file(&file);
    }
  } else if (is(command, "reopen")) {
    kz_open_named_file(&second, KZ_OPEN_WRITE, la, a.first);
    kz_begin_write_text(&second);
    kz_write_string(&second, 5, 5, "first");
    kz_end_write(&second);
    kz_open_named_file(&second, KZ_OPEN_WRITE, lb, b.first);
    kz_begin_write_text(&second);
    kz_write_string(&second, 6, 6, "second");
    kz_writeln(&second);
  } else if (is(command, "delete")) {
    kz_delete_named_file(la, a.first);
  } else if (is(command, "rename")) {
    kz_rename_named_file(la, a.first, lb, b.first);
  } else if (is(command, "refuse-nul")) {
    kz_open_named_file(&file, KZ_OPEN_WRITE, 7, "one\0two");
  } else if (is(command, "refuse-long")) {
    static char name[KZ_FILE_NAME_CAPACITY + 1];
    memset(name, 'n', sizeof name);
    kz_open_named_file(&file, KZ_OPEN_WRITE, (int32_t)sizeof name, name);
  } else if (is(command, "refuse-mode")) {
    kz_open_named_file(&file, 7, la, a.first);
  } else if (is(command, "handled")) {
    kz_open_named_file(&file, KZ_OPEN_READ, la, a.first);
    handled(&file);
  } else if (is(command, "args")) {
    say_integer(kz_argument_count());
    for (int32_t i = 1; i <= kz_argument_count(); ++i) {
      kz_substring s = kz_argument(i);
      say(s.first, (int32_t)s.count);
    }
    kz_argument(kz_argument_count() + 1);
  }
  say("done", 4);
  KZ_LEAVE(frame);
}
KZ_TEST_PROGRAM_IMAGE(main_body);
KZ_PROGRAM_MAIN(image)
