/* B3 by hand in C on <kzrt/kzrt.h>, as compiled code writes it: the peer of
   string_programs_rt's integers job, with the same arguments and output.
     string_programs_c integers FILE [all|inputs]
   The 1,000,000 integers of FILE (string_programs_inputs.h), each written
   into a bounded string of 16: kz_begin_write_str, kz_write_integer(x, 0),
   kz_end_write_str.  Without a last argument it writes a check line (the
   total length and a mix of the last characters); with "all" every result
   on a line of its own; with "inputs" it only reads the inputs. */
#include <fcntl.h>
#include <kzrt/kzrt.h>
#include <string.h>
#include <unistd.h>

#include "standard_output_program.h"

#define VALUE_COUNT 1000000 /* bench_inputs.h's kValueCount */

static int32_t values[VALUE_COUNT];

static bool argument_is(int32_t k, const char* text) {
  if (k > kz_argument_count()) return *text == 0;
  kz_substring a = kz_argument(k);
  return a.count == strlen(text) && memcmp(a.first, text, a.count) == 0;
}

/* Exactly VALUE_COUNT values, or false. */
static bool read_values(const char* path) {
  int fd = open(path, O_RDONLY);
  if (fd < 0) return false;
  char* at = (char*)values;
  size_t left = sizeof values;
  while (left > 0) {
    ssize_t got = read(fd, at, left);
    if (got <= 0) break;
    at += got;
    left -= (size_t)got;
  }
  close(fd);
  return left == 0;
}

static void numbers(int32_t first, int32_t second) {
  kz_begin_write_text(kz_standard_output);
  kz_write_integer(kz_standard_output, 0, first);
  kz_write_char(kz_standard_output, 1, ' ');
  kz_write_integer(kz_standard_output, 0, second);
  kz_writeln(kz_standard_output);
}

KZ_PROCEDURE static void integers(bool all) {
  KZ_ENTER(frame, KZ_STANDARD_MARKER);
  KZ_BOUNDED_STRING(16) s;
  kz_file target;
  uint32_t total = 0, mix = 0;
  for (int32_t k = 0; k < VALUE_COUNT; ++k) {
    kz_begin_write_str(&target, s.places, 16);
    kz_write_integer(&target, 0, values[k]);
    uint32_t length = kz_end_write_str(&target, false);
    if (all) {
      kz_begin_write_text(kz_standard_output);
      kz_write_string(kz_standard_output, (int32_t)length, (int32_t)length, s.places);
      kz_writeln(kz_standard_output);
    } else {
      total += length;
      mix = mix * 31 + s.places[length - 1];
    }
  }
  if (!all) numbers((int32_t)total, (int32_t)(mix & 0x7FFFFFFF));
  KZ_LEAVE(frame);
}

KZ_PROCEDURE static void main_body(void) {
  KZ_ENTER(frame, KZ_STANDARD_MARKER);
  if (argument_is(1, "integers") && kz_argument_count() >= 2) {
    /* The path as a C string: the argument points into the command line. */
    char path[256] = {0};
    kz_substring a = kz_argument(2);
    memcpy(path, a.first, a.count < 255 ? a.count : 255);
    if (!read_values(path))
      numbers(-1, 0);
    else if (argument_is(3, "inputs"))
      numbers(0, VALUE_COUNT);
    else
      integers(argument_is(3, "all"));
  } else {
    static const char usage[] = "usage: string_programs_c integers FILE [all|inputs]";
    kz_begin_write_text(kz_standard_output);
    kz_write_string(kz_standard_output, sizeof usage - 1, sizeof usage - 1, usage);
    kz_writeln(kz_standard_output);
  }
  KZ_LEAVE(frame);
}
KZ_BENCH_PROGRAM(main_body)
