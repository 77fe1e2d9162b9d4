/* The interface between compiled code and the runtime.  Valid C11 and C++;
   every entry point has C linkage and a name that starts with kz_, every
   type kz_, every macro and constant KZ_.  docs/compiled-code.md is the
   guide: how a program, its procedures, its handlers and its statements
   are compiled against this header.

   Compile and link compiled code with the options of the kzrt::kzrt target
   or of `pkg-config --cflags --libs kzrt`: frame pointers, stack-clash
   protection and load-time binding are part of the contract.

   Errors are exceptions: an entry point has no error result.  Each entry's
   comment says what it expects, what it raises and what it repairs.  An
   entry raises at the place in compiled code that called it, with severity
   0 unless its comment names another.  A raise of severity 0 returns when
   no handler takes the exception and the user answers y to the report's
   question; the entry then completes with the repair its comment states
   ("continued: ...").  A raise does not return when a handler takes the
   exception or the report ends the program, as it always does for severity
   1 and more.  The codes are the KZ_Excep... constants of kzrt_codes.h;
   "ExcepX (ExcepY)" is code X with qualifier Y.  docs/compiled-code.md has
   the table of what each operation raises. */
#ifndef KZRT_KZRT_H
#define KZRT_KZRT_H

#include <stdint.h>

#include "kzrt/kzrt_codes.h"
#include "kzrt/kzrt_version.h"

#if defined(__cplusplus)
#if __cplusplus < 201103L
#error "kzrt.h needs C++11 or later"
#endif
#define KZ_NORETURN [[noreturn]]
#define KZ_BOOL bool
extern "C" {
#else
#if !defined(__STDC_VERSION__) || __STDC_VERSION__ < 201112L
#error "kzrt.h needs C11 or later"
#endif
#include <stdbool.h>
#define KZ_NORETURN _Noreturn
#define KZ_BOOL _Bool
#endif

/* ---- Procedures and frames ---------------------------------------------- */

typedef const void* kz_code_address;
typedef struct kz_handler kz_handler;

/* Marker word bits. */
#define KZ_MARKER_COMPILED 0x1u               /* a compiled procedure's frame */
#define KZ_MARKER_POSITION_FAR 0x2u           /* position pointer in the far slot */
#define KZ_MARKER_HAS_POSITION 0x4u           /* the frame holds a position pointer */
#define KZ_MARKER_HAS_HANDLERS 0x8u           /* the frame has a handler list */
#define KZ_MARKER_STANDARD_BIT 0x10u          /* set in every compiled frame */
#define KZ_MARKER_STRING_OVERFLOW_CHECK 0x20u /* cutting a string raises */
#define KZ_MARKER_SUBSTRING_CHECK 0x40u       /* bad substring bounds raise */
#define KZ_MARKER_RANGE_KIND_SHIFT 16         /* bits 16 to 18: the range-check kind */
#define KZ_MARKER_HANDLER_OFFSET_SHIFT 24     /* bits 24 to 31, signed */
/* A compiled frame with a handler list at -12, checks off. */
#define KZ_STANDARD_MARKER 0xF4000019u

/* One activation of a compiled procedure, linked into the thread's chain. */
typedef struct kz_frame {
  struct kz_frame* link;          /* the caller's frame; null in the outermost frame */
  kz_code_address return_address; /* where the caller continues */
  uint32_t marker;                /* KZ_MARKER_... bits */
  uintptr_t saved_word;           /* kept for the caller */
  kz_handler* handler_list;       /* newest handler record, or KZ_EMPTY_HANDLER_LIST */
  const void* position;           /* position record, with KZ_MARKER_HAS_POSITION */
  void* machine_frame;            /* the procedure's machine frame address */
} kz_frame;

#define KZ_EMPTY_HANDLER_LIST ((kz_handler*)~(uintptr_t)0)

/* Links a frame into the chain (the prologue; use KZ_ENTER).  The frame is
   a local of the procedure; the chain is not checked.  Raises nothing. */
void kz_enter_frame(kz_frame* frame, uint32_t marker, kz_code_address return_address, void* machine_frame);
/* Unlinks the frame, which must be the innermost one (the epilogue; use
   KZ_LEAVE).  Raises nothing. */
void kz_leave_frame(kz_frame* frame);

/* A compiled procedure is never inlined, so that its return address and
   machine frame are its own, and never cloned, so that kzrt-symbolize names
   it as written (GCC's copies specialised for constant arguments carry
   suffixes such as `.constprop.0`; Clang makes none and lacks the
   attribute). */
#if defined(__has_attribute)
#if __has_attribute(noclone)
#define KZ_PROCEDURE __attribute__((noinline, noclone))
#endif
#endif
#ifndef KZ_PROCEDURE
#define KZ_PROCEDURE __attribute__((noinline))
#endif
#define KZ_ENTER(frame, marker) \
  kz_frame frame;               \
  kz_enter_frame(&(frame), (marker), __builtin_return_address(0), __builtin_frame_address(0))
#define KZ_LEAVE(frame) kz_leave_frame(&(frame))

/* Position records: a procedure record holds a signed 32-bit link offset,
   two unused bytes and the name as a ShortString at this offset. */
#define KZ_PROCEDURE_NAME_OFFSET 6
/* A module record: a pointer to its line table, the 16-bit count of entries
   after the first, then the name as a ShortString at this offset. */
#define KZ_MODULE_NAME_OFFSET (sizeof(const uint32_t*) + sizeof(uint16_t))
/* A line entry: the code size since the previous entry and a line number. */
#define KZ_LINE_ENTRY(size, line) ((uint32_t)(size) << 16 | (uint32_t)(line))

/* ---- Modules and the program image -------------------------------------- */

/* True when the hook has just initialised its module. */
typedef KZ_BOOL (*kz_init_hook)(void);
/* Receives the interface version the importer expects. */
typedef void (*kz_check_entry)(uint32_t expected_version);
typedef void (*kz_exit_procedure)(void);

/* Bit 0 of a module's init flag: not yet initialised. */
#define KZ_MODULE_NOT_INITIALIZED 1u

/* What a program hands to the runtime at its entry. */
typedef struct kz_program_image {
  void (*main_body)(void);
  kz_check_entry check_entry;         /* the main module's, or null */
  const kz_init_hook* init_table;     /* [init_table, init_table_end) */
  const kz_init_hook* init_table_end;
} kz_program_image;

/* Tests and clears bit 0 of a module's init flag; true when it was set.
   Raises nothing. */
KZ_BOOL kz_take_module_init_flag(uint32_t* flag);
/* The first call of an imported module's check entry, with the module's
   name (a ShortString), its own interface version, the version the importer
   expects and the check entry's return address (the importing call).  True
   when this repeats an active check (modules that import each other): the
   check entry returns at once.  False otherwise: the check entry calls the
   check entries of its imports, then kz_end_module_check.  An own version
   other than 0 that differs from the expected one raises
   ExcepInitialization (ExcepIncorrectVersion) with the name as text;
   continued: false, the check goes on. */
KZ_BOOL kz_check_module_version(const uint8_t* name, uint32_t own_version, uint32_t expected_version,
                                kz_code_address importing_call);
/* The last call of a check entry that did not return at once.  Raises
   nothing. */
void kz_end_module_check(void);
/* Registers a procedure run after the main body, the last registered first;
   one registered while they run runs next.  Its node comes from the heap:
   ExcepAllocationFailure when the heap cannot grow; continued: not
   registered. */
void kz_register_exit_procedure(kz_exit_procedure procedure);
/* The real-output module's hook: listed last by programs that write reals.
   Sets the floating-point unit up on its first run.  Raises nothing. */
KZ_BOOL kz_real_output_module_hook(void);
/* Splits argv into the argument table, runs the program (start-up, the main
   body, the exit procedures, closing the files) on its own stack and returns
   its exit code.  argc 1 leaves argv to the program.  An argument list that
   cannot be passed whole is refused with one line on standard error and 87;
   a stack that cannot be set up ends with the system's error code.  The
   hooks of the table must all initialise in as many passes as there are
   hooks: otherwise ExcepInitialization (ExcepSupplyError), severity 1. */
int32_t kz_process_main(int argc, char** argv, const kz_program_image* image);
/* The value with which the process ends, unless kz_halt or a report
   decides.  Raises nothing. */
void kz_set_exit_code(int32_t code);
/* Ends the program from any depth with `code` (its low 8 bits are the exit
   status): the files still open are flushed and closed, exit procedures do
   not run.  A failure while the files are closed is reported and ends the
   program with its code. */
KZ_NORETURN void kz_halt(int32_t code);

/* The process entry of a program whose kz_program_image is `image`. */
#define KZ_PROGRAM_MAIN(image) \
  int main(int argc, char** argv) { return kz_process_main(argc, argv, &(image)); }

/* ---- Files and write statements ----------------------------------------- */

/* The record of one file variable; compiled code allocates it, the runtime
   fills it.

   File operations raise with the file's name as the information text and
   store the code in last_error; an input operation refuses a record whose
   last_error is set (ExcepUndefinedFile).  A write that the system refuses
   raises ExcepOSFailure when the buffer is handed over (at a line end or
   the end of a statement on a terminal, when the buffer is full, when the
   file is closed); only the console's failures are dropped, and a handle
   that would block is waited for.  Continued, those bytes are lost and the
   record is whole. */
typedef struct kz_file {
  uint8_t kind, mode;
  uint16_t flags;
  uint32_t element_size;
  int32_t handle;
  uint8_t at_eof, end_of_line, eof_pending, get_pending;
  uint32_t buffer_size, buffer_fill;
  int32_t remaining;
  uint8_t* name;
  uint8_t* buffer;
  uint8_t* cursor;
  uint32_t buffer_offset;
  uint16_t last_error;
  uint8_t current, last_line_end;
} kz_file;

/* The standard output's record (handle 1). */
extern kz_file* const kz_standard_output;

/* Opens kz_standard_output the first time it is called: every module that
   writes calls it from its init hook.  As kz_open_standard_file. */
void kz_open_standard_output_once(void);
/* Opens `file` as the standard output (handle 1, for writing) or input
   (handle 0, for reading) text file and lists it among the open files.
   A record the runtime lists already is first closed as kz_close_file
   closes it, and its buffer and name are returned.  Its list node, buffer and name come from the heap: ExcepAllocationFailure
   when the heap cannot grow.  Continued without the node or the buffer,
   the record is left closed (not listed when the node is missing) with
   that code as its last_error, so that every operation on it is refused
   (ExcepIncorrectMode, ExcepUndefinedFile); without the name alone it is
   open, and its errors have no text. */
void kz_open_standard_file(KZ_BOOL output, kz_file* file);
/* Writes the pending line end of a text file open for writing, flushes it
   and closes its handle (handles 0 to 2 stay open); nothing for a closed
   record.  A failed write raises ExcepOSFailure; continued: the handle is
   closed all the same. */
void kz_close_file(kz_file* file);
/* Closes as kz_close_file closes them, then gives back the buffers and names
   of, and unlists, every listed record that lies in [lowest, highest): a
   procedure calls it for its local storage that holds file records before
   it returns, as the list must not keep a record whose frame is gone (a
   transfer of control out of the frame releases them itself).  A failed
   write raises ExcepOSFailure; continued, the release goes on. */
void kz_release_files(const void* lowest, const void* highest);

/* Starts a write statement.  The file must be a text file open for writing:
   ExcepUndefinedFile (ExcepWriteText) for a record that is not a text file,
   ExcepIncorrectMode (ExcepWriteText) for one not open for writing;
   continued: the statement's items write nothing. */
void kz_begin_write_text(kz_file* file);
/* Ends a write statement without a line end; a terminal is flushed
   (ExcepOSFailure, see above). */
void kz_end_write(kz_file* file);
/* Ends a write statement with CR LF; a terminal is flushed.  Checks the
   record as kz_begin_write_text does (qualifier ExcepWriteln); continued:
   nothing is written. */
void kz_writeln(kz_file* file);
/* Ends a write statement with a page break (CR when the line is not empty,
   then FF); a terminal is flushed.  Checks the record as kz_writeln does
   (qualifier ExcepPage); continued: nothing is written. */
void kz_page(kz_file* file);

/* The items of a write statement, each right-aligned in a field of `width`
   places.  A width below 0 or above 32760 raises ExcepTotalWidth with the
   width as information; continued: a width below 0 is 0 (a character or a
   string then writes nothing, a number takes its fewest places), one above
   32760 is 12. */

/* A character in a field of `width`. */
void kz_write_char(kz_file* file, int32_t width, uint8_t character);
/* `length` characters in a field of `width`, cut to it when longer.  A
   negative length raises ExcepTotalWidth (ExcepStringSizeError) with the
   length as information; continued, no character is written. */
void kz_write_string(kz_file* file, int32_t length, int32_t width, const void* characters);
/* A decimal integer in a field of `width`; a longer number is not cut. */
void kz_write_integer(kz_file* file, int32_t width, int32_t value);
/* A real in floating-point form (" 3.3333E-001") in at least 9 places; a
   NaN or an infinity as question marks.  First raises what
   kz_check_floating_point raises. */
void kz_write_real_float(kz_file* file, int32_t width, double value);
/* A real with `fraction_digits` decimals; a NaN or an infinity as question
   marks.  Fraction digits below 0, or above a width that is not 0, raise
   ExcepFracDigits with the digits as information; continued: 0 digits.
   First raises what kz_check_floating_point raises. */
void kz_write_real_fixed(kz_file* file, int32_t fraction_digits, int32_t width, double value);

/* ---- Write statements into strings --------------------------------------- */

/* A write statement whose target is a string: kz_begin_write_str (or
   kz_begin_write_str_heap) on a kz_file record of the caller's own, the
   items above on that record (kz_write_char, kz_write_string,
   kz_write_integer, the reals, with the widths and checks of a file;
   neither kz_begin_write_text nor a line end), then kz_end_write_str.  The
   record is not listed among the open files and owns nothing; it serves
   one statement.  The items fill the string's places from its first;
   characters beyond its capacity are dropped and remembered for the end. */

/* Starts a write statement into a bounded string of `capacity` places (0 to
   65535).  A capacity of 2^31 or more (a negative number converted) raises
   ExcepActualDiscriminant (ExcepStringSizeError), one above 65535
   ExcepLocalLimit (ExcepStringSizeError), with the capacity as a signed
   number as information, whatever the check options; continued: the items
   write nothing and kz_end_write_str stores nothing and returns 0. */
void kz_begin_write_str(kz_file* target, uint8_t* places, uint32_t capacity);
/* kz_begin_write_str into a heap string of kz_new_heap_string, with its
   capacity.  Raises nothing. */
void kz_begin_write_str_heap(kz_file* target, uint8_t* first);
/* Ends the statement: with `pad`, the free places become blanks and the
   length is the capacity; without it, the length is the number of
   characters written.  Stores the length as every store into a bounded
   string does (a NUL after the characters when they do not fill it, then
   the free count) and returns it.  When characters were dropped and the
   string-overflow check (KZ_MARKER_STRING_OVERFLOW_CHECK) of the nearest
   compiled frame is on, first raises ExcepWritestr with information 0 and
   no text; without it, and continued, the string keeps the characters that
   fitted (it is full).  The record must be one that kz_begin_write_str or
   kz_begin_write_str_heap set up; it is not checked. */
uint32_t kz_end_write_str(kz_file* target, KZ_BOOL pad);

/* ---- Input ---------------------------------------------------------------- */

/* Where read characters go and how many may still go there. */
typedef struct kz_char_destination {
  uint8_t* address;
  int32_t count;
} kz_char_destination;

/* Reading moves an open record through its elements: for a text file the
   characters of each line, then its line end (read as a blank, with
   kz_eoln true), then the end of the file.  Lines end in CR, LF or CR LF,
   FF counts as LF and Ctrl-Z ends the data.  A read that the system
   refuses raises ExcepOSFailure (ExcepOSRead); continued: the data ends
   there.  The input operations below, kz_read_chars and kz_begin_read_str
   excepted, raise ExcepUndefinedFile (with their qualifier) for a record
   that is not an open file or whose last_error is set. */

/* Moves to the next element; the file must be open for reading.
   ExcepUndefinedFile or ExcepIncorrectMode (ExcepGet), continued: nothing
   moves; ExcepAtEndOfFile (ExcepGet) at the end of the file, continued: it
   stays there. */
void kz_get(kz_file* file);
/* Writes the buffer variable as the next element; the file must be open for
   writing.  ExcepUndefinedFile or ExcepIncorrectMode (ExcepPut); continued:
   nothing is written. */
void kz_put(kz_file* file);
/* True at the end of the file.  ExcepUndefinedFile (ExcepEof); continued:
   false. */
KZ_BOOL kz_eof(kz_file* file);
/* True at the end of a line.  ExcepUndefinedFile (ExcepEoln), continued:
   false; ExcepAtEndOfFile (ExcepEoln) at the end of the file, continued:
   true. */
KZ_BOOL kz_eoln(kz_file* file);
/* The file's buffer variable: the current character of a text file, the
   current component of another.  ExcepUndefinedFile; continued: null. */
uint8_t* kz_buffer_variable(kz_file* file);
/* Copies characters of the current line of a text file open for reading to
   destination->address, at most destination->count of them (none for a
   count of 0 or less).  It stops at the line end, which it does not
   consume: kz_eoln is then true and kz_get moves past it; stopped by the
   count, it leaves the next character current.  Afterwards address is past
   the last character copied and count is the number of places left (count
   less the characters copied).  The record is not checked. */
void kz_read_chars(kz_file* file, kz_char_destination* destination);
/* Makes `file` a text file open for reading whose data are the `length`
   characters (a read from a string): the record is set up anew, not
   listed, and reads the characters in place, so they must stay until the
   reading ends.  A length of 2^31 or more (a negative one converted) raises
   ExcepActualDiscriminant (ExcepStringSizeError) with the length as a
   signed number as information; continued: the record reads the empty
   string (it is at the end of the file). */
void kz_begin_read_str(kz_file* file, uint32_t length, const uint8_t* characters);
/* The next digit of a number being read: `character` is the character code
   of a decimal digit ('0' to '9', not its value 0 to 9), and value becomes
   value * 10 + (character - '0').  True, with the value unchanged, when the
   result does not fit in 32 signed bits.  Raises nothing; the character is
   not checked. */
KZ_BOOL kz_accumulate_digit(uint8_t character, int32_t* value);

/* ---- Strings and temporaries -------------------------------------------- */

/* The area of a temporary or a heap string of `count` characters. */
#define KZ_STRING_AREA_SIZE(count) (((uint32_t)(count) + 5u) & ~3u)
/* A string descriptor word: count in bits 0-15, area size in bits 16-31. */
#define KZ_STRING_DESCRIPTOR(count) ((uint32_t)(count) | KZ_STRING_AREA_SIZE(count) << 16)
/* Up to four characters of a literal as one 32-bit group, in memory order. */
#define KZ_TEMP_GROUP(a, b, c, d) \
  ((uint32_t)(uint8_t)(a) | (uint32_t)(uint8_t)(b) << 8 | (uint32_t)(uint8_t)(c) << 16 | (uint32_t)(uint8_t)(d) << 24)

/* A bounded string of capacity K: K places, then the 16-bit free count. */
#define KZ_BOUNDED_STRING(K) \
  struct {                   \
    uint8_t places[K];       \
    uint8_t free_count[2];   \
  }

/* A store in progress: the next place and the places still free. */
typedef struct kz_string_destination {
  uint8_t* next;
  uint32_t free;
} kz_string_destination;

/* The characters of a substring and their count. */
typedef struct kz_substring {
  const uint8_t* first;
  uint32_t count;
} kz_substring;

/* A position of the temporary stack, recorded and restored by compiled code. */
typedef uint8_t* kz_temp_mark;

/* The temporaries live on a stack of 1 MB of their own.  Every operation
   that grows it (the pushes, kz_temp_to_char_array and its kin) raises
   ExcepStackOverflow, severity 1, when it is full, and
   ExcepAllocationFailure, severity 1, when its region cannot be had; neither
   is continued.  The operations that read temporaries expect them on top
   (the top one for one operand; for two, the right operand on top) and do
   not check that they are there.  Positions are 1-based.

   The string-overflow check (KZ_MARKER_STRING_OVERFLOW_CHECK in the marker
   of the nearest compiled frame) makes a store that cuts its value raise
   ExcepStringOverflow first; without it, and continued, the value is cut.
   It applies to kz_pop_to_string, kz_pop_to_short_string, kz_copy_chars,
   kz_append_char and the kz_temp_to_... conversions; kz_store_bounded_string
   and kz_store_char_array cut without a check.

   No string or char array holds 2^31 characters or more: a length, count,
   capacity or free count (of a kz_string_destination) of 2^31 or more is a
   negative value converted to uint32_t, and the entries given one raise
   ExcepActualDiscriminant (ExcepStringSizeError) with it, as a signed
   number, as information, whatever the check options ("a negative length"
   below); continued, they read and write nothing of the strings, with the
   result each one names. */

/* The current top of the temporary stack.  Raises nothing. */
kz_temp_mark kz_record_temp_position(void);
/* Releases every temporary above `mark`, a position recorded earlier.
   Raises nothing. */
void kz_restore_temp_position(kz_temp_mark mark);
/* Pushes one 32-bit group of a literal temporary (the descriptor last). */
void kz_push_temp_word(uint32_t word);
/* Pushes a temporary holding `length` characters.  More than 65530 raise
   ExcepLocalLimit (ExcepStringSizeError) with the length as information,
   whatever the check options; continued: the first 65530.  A negative
   length: continued, an empty temporary. */
void kz_push_chars(const void* characters, uint32_t length);
/* Pushes a temporary holding a ShortString's characters. */
void kz_push_short_string(const uint8_t* short_string);
/* The characters of the top temporary.  Raises nothing. */
uint8_t* kz_top_temp_characters(void);
/* The length of the top temporary.  Raises nothing. */
uint32_t kz_top_temp_length(void);
/* Releases the top temporary; its length.  Raises nothing. */
uint32_t kz_drop_temp(void);
/* Releases the top temporary; its first character, or a blank when empty.
   Raises nothing. */
uint8_t kz_pop_to_char(void);
/* Replaces the two top temporaries by the top one followed by the lower
   one: push the right operand first.  A result longer than 65530 raises
   ExcepLocalLimit (ExcepStringSizeError) with the full length as
   information, whatever the check options; continued: cut to 65530. */
void kz_concat_temps(void);
/* Cuts the top temporary (length L) to its characters from `position` on.
   A position below 1 or above L + 1 raises ExcepSubstring whatever the
   check options; continued: the temporary is unchanged. */
void kz_tail_substring(int32_t position);
/* Removes trailing blanks from the top temporary.  Raises nothing. */
void kz_trim_right(void);
/* Removes leading blanks from the top temporary.  Raises nothing. */
void kz_trim_left(void);
/* Stores the top temporary into `width` places, releases it and returns the
   store in progress (the place after the last character, the places left).
   Longer than `width`: the string-overflow check, then cut.  A negative
   width: continued, the temporary is released, nothing is stored and the
   store has no place left. */
kz_string_destination kz_pop_to_string(uint8_t* destination, uint32_t width);
/* Stores the top temporary as a ShortString of at most `max_length`
   characters and releases it.  Longer: the string-overflow check, then
   cut. */
void kz_pop_to_short_string(uint8_t* short_string, uint8_t max_length);
/* Copies `count` characters to a store in progress and advances it.  More
   than the places left: the string-overflow check, then cut.  A negative
   count or free count: continued, nothing is copied and the store is
   unchanged. */
void kz_copy_chars(const void* source, uint32_t count, kz_string_destination* destination);
/* Appends one character to a store in progress.  No place left: the
   string-overflow check, then the character is dropped.  A negative free
   count: continued, the character is dropped and the store is unchanged. */
void kz_append_char(uint8_t character, kz_string_destination* destination);
/* Ends a store into a bounded string: the NUL and the free count.  A
   negative capacity or free count: continued, nothing is written. */
void kz_end_bounded_store(uint8_t* places, uint32_t capacity, kz_string_destination end);
/* Ends a store into a slice or a char array: free places become blanks.  A
   negative free count: continued, nothing is written. */
void kz_pad_with_blanks(kz_string_destination end);
/* The length of a bounded string of `capacity`; a free count above the
   capacity (storage never assigned) reads as the empty string.  A negative
   capacity: continued, 0 (nothing is read). */
uint32_t kz_bounded_string_length(const uint8_t* places, uint32_t capacity);
/* Stores `length` characters into a bounded string of `capacity`, cut to
   the capacity silently: the string-overflow check does not apply.  A
   negative capacity or length: continued, nothing is stored. */
void kz_store_bounded_string(uint8_t* places, uint32_t capacity, const void* characters, uint32_t length);
/* Stores `length` characters into a char array of `n` places, cut to them
   silently and padded with blanks.  A negative `n` or length: continued,
   nothing is stored (no blanks either). */
void kz_store_char_array(uint8_t* places, uint32_t n, const void* characters, uint32_t length);
/* The characters first..last of a string of `length`, clamped to it: a
   first below 1 becomes 1, a last beyond the length the length, and a range
   that is then empty is 0 characters at the string's start.  A clamped bound raises ExcepSubstring
   when the substring check (KZ_MARKER_SUBSTRING_CHECK) of the nearest
   compiled frame is on; continued, and without it: the clamped bounds.  A
   negative length: continued, 0 characters at the string's start. */
kz_substring kz_substring_bounds(const void* characters, uint32_t length, int32_t first, int32_t last);
/* ExcepStringIndex with the index as information unless
   1 <= index <= bound; continued: returns, compiled code goes on. */
void kz_check_string_index(int32_t index, int32_t bound);
/* Equal up to blanks at the end of the longer one.  A negative length:
   continued, false. */
KZ_BOOL kz_equal_strings(const void* a, uint32_t length_a, const void* b, uint32_t length_b);
/* kz_equal_strings of the two top temporaries; both stay.  Raises nothing. */
KZ_BOOL kz_equal_temps(void);
/* The order of the lower top temporary against the top one (negative,
   0, positive; bytes compared unsigned, a proper prefix first); both stay.
   Raises nothing. */
int32_t kz_compare_temps(void);
/* The position of the top temporary in the one below (1 for an empty one,
   0 when it does not occur); both stay.  Raises nothing. */
uint32_t kz_index_of(void);
/* The position of a character in a string, or 0.  A negative length:
   continued, 0. */
uint32_t kz_index_of_char(const void* characters, uint32_t length, uint8_t character);
/* The conversions of the top temporary into a value parameter, which takes
   its place on the temporary stack; each returns the value's first byte.
   Longer than the parameter holds: the string-overflow check (qualifier
   ExcepValueParameter), then the first characters.  A negative length or
   capacity: continued, the value of the empty string, of length or
   capacity 0. */

/* A char array of `length` places, padded with blanks. */
uint8_t* kz_temp_to_char_array(uint32_t length);
/* A bounded string of `capacity`. */
uint8_t* kz_temp_to_bounded_value(uint32_t capacity);
/* A ShortString of at most `max_length` characters. */
uint8_t* kz_temp_to_short_value(uint8_t max_length);

/* ---- Named files, reading items, arguments ------------------------------ */

/* Names are the `length` characters at `name`, given to the system as they
   are: no shell, no expansion, relative to the working directory.  A name
   that cannot be given whole (a length of 0 or less, more than
   KZ_FILE_NAME_CAPACITY characters, a NUL among them) is refused before
   the system sees it.  A failure, refused names included, raises
   ExcepOSFailure with the system's code as information and the name as
   text: 2 no such file, 3 no such path, 5 access denied (a directory, an
   existing file that a rename would replace), 87 invalid parameter, 123 an
   empty name or one with a NUL, 206 a name too long. */
#define KZ_FILE_NAME_CAPACITY 254
#define KZ_OPEN_READ 0u   /* an existing file, for reading */
#define KZ_OPEN_WRITE 1u  /* for writing: created, or emptied when it exists */
#define KZ_OPEN_APPEND 2u /* for writing at its end: created when missing */

/* Opens `file` as a text file on the name, `how` one of KZ_OPEN_...; other
   values are refused with code 87.  A record the runtime lists already (one
   opened before) is first closed as kz_close_file closes it, and its
   buffer and name are returned.  The record is then initialised and listed,
   gets a buffer and the name (the information text of its errors), and is
   closed when the program ends if it is still open.  New files get the
   permissions 0666 less the umask; the handle is not inherited by programs
   the process starts.  Failure: ExcepOSFailure (ExcepOSOpen for reading,
   ExcepOSCreate for writing); continued: the record is listed and closed
   with the error recorded, so the input operations refuse it
   (ExcepUndefinedFile) and writes raise ExcepIncorrectMode.  The list node,
   buffer and name come from the heap: ExcepAllocationFailure when it cannot
   grow; continued: the record stays closed. */
void kz_open_named_file(kz_file* file, uint32_t how, int32_t length, const void* name);
/* Deletes the file of the name.  Failure: ExcepOSFailure; continued:
   nothing is deleted. */
void kz_delete_named_file(int32_t length, const void* name);
/* Renames a file; an existing file of the new name is not replaced.
   Failure: ExcepOSFailure with the old name as text (the new one when it is
   the one refused); continued: nothing is renamed. */
void kz_rename_named_file(int32_t old_length, const void* old_name, int32_t new_length, const void* new_name);

/* Reading items from a text file open for reading (a named file, the
   standard input of kz_open_standard_file or a string of
   kz_begin_read_str).  Each raises what kz_get raises for a record that is
   not an open file (ExcepUndefinedFile, ExcepIncorrectMode, with the
   qualifier of the item: ExcepReadText, or ExcepReadln for lines); the
   result is then 0, a blank or the empty string.  At the end of the file:
   ExcepAtEndOfFile with the same qualifier and the same repair.  A
   malformed number raises ExcepInputInteger or ExcepInputNumber with the
   file's name as text and does not mark the record: its characters up to
   the next blank, tab or line end are passed over, and reading goes on
   after them. */

/* An integer: blanks, tabs and line ends before it are passed over, then
   an optional sign and decimal digits, which must end at a blank, a tab, a
   line end or the end of the file (which stays current).  No digit, or
   another character after them: ExcepInputInteger (ExcepNonDigit); a value
   outside the signed 32 bits: ExcepInputInteger (ExcepExceedsLimit), never
   a wrapped value.  Continued: 0. */
int32_t kz_read_integer(kz_file* file);
/* A real, passed to as kz_read_integer: an optional sign, digits with an
   optional decimal point (a digit on one side of it at least), an optional
   exponent (e or E, an optional sign, digits).  The result is the double
   nearest to the decimal value, ties to even, whatever the number of
   digits; a value below the least denormal is a signed zero.  Malformed:
   ExcepInputNumber (ExcepNonDigit); beyond the largest double:
   ExcepInputNumber (ExcepExceedsLimit).  Continued: 0. */
double kz_read_real(kz_file* file);
/* The next character; a line end reads as a blank and is passed over. */
uint8_t kz_read_char(kz_file* file);
/* The rest of the current line into a bounded string of `capacity` places
   (1 to 65535), cut to it silently; the rest of a longer line and the line
   end are passed over.  A capacity of 2^31 or more (a negative number
   converted) raises ExcepActualDiscriminant (ExcepStringSizeError) with it
   as information; continued: nothing is read or stored. */
void kz_read_line(kz_file* file, uint8_t* places, uint32_t capacity);
/* kz_read_line into a heap string of kz_new_heap_string, with its
   capacity. */
void kz_read_line_heap(kz_file* file, uint8_t* first);
/* Passes over the rest of the current line and its line end; continued at
   the end of the file: nothing moves. */
void kz_readln(kz_file* file);

/* The number of arguments in the argument table (entry 0, the program's
   name, not counted; with more than 14 arguments the 15th is the rest of
   the command line, unsplit).  Raises nothing. */
int32_t kz_argument_count(void);
/* The characters of argument `index`, 0 (the program's name) to
   kz_argument_count(); they stay valid while the program runs and are not
   NUL-terminated.  Another index raises ExcepArrayIndex with the index as
   information; continued: no characters. */
kz_substring kz_argument(int32_t index);

/* ---- Heap ----------------------------------------------------------------- */

/* A block of `size` bytes, 0 to 0xFFFFE0 (rounded up to a multiple of 4,
   at least 8), 4-byte aligned, zeroed with bit 0 of `clear`; its address is
   also stored in *variable (when variable is not null).  A size below 0 or
   above 0xFFFFE0 raises ExcepAllocationFailure with the size as
   information, and so does a heap that cannot grow; continued: null, stored
   too. */
void* kz_heap_allocate(int32_t size, uint8_t clear, void** variable);
/* Returns a block to the heap, with the size it was allocated with (blocks
   carry no header).  A block that is not handed out with that size
   (released twice, no heap block, another size) raises ExcepPointer, as a
   size outside 0 to 0xFFFFE0 does; continued: the heap stays as it was. */
void kz_heap_free(void* block, int32_t size);
/* ExcepPointer, severity 1, unless `address` lies in the used part of the
   heap. */
void kz_check_heap_pointer(const void* address);

/* Presets of kz_new_heap_string. */
#define KZ_PRESET_FF 1u         /* the one-character string 0xFF instead of "" */
#define KZ_PRESET_SHORT_FORM 2u /* the ShortString form */

/* A heap string of `capacity` (1 to 32760), empty or preset by `flags`;
   *variable designates its first character.  A capacity of 0 or less raises
   ExcepActualDiscriminant, one above 32760 ExcepLocalLimit (both
   ExcepStringSizeError, the capacity as information); continued: capacity
   100.  A heap that cannot grow: as kz_heap_allocate, and *variable is null. */
void kz_new_heap_string(uint8_t** variable, int32_t capacity, uint8_t flags);
/* Returns a heap string to the heap.  A reference that is not a heap
   string's (null, outside the heap, released already) raises ExcepPointer;
   continued: nothing changes. */
void kz_dispose_heap_string(uint8_t* first);
/* The capacity of a heap string.  Raises nothing. */
uint32_t kz_heap_string_capacity(const uint8_t* first);
/* The length of a heap string.  Raises nothing. */
uint32_t kz_heap_string_length(const uint8_t* first);

/* ---- Exceptions, handlers and non-local exits ---------------------------- */

#define KZ_DECLARE_CODE(name, parent) KZ_##name,
enum { KZ_EXCEPTION_CODES(KZ_DECLARE_CODE) KZ_EXCEPTION_CODE_COUNT };
#undef KZ_DECLARE_CODE
#define KZ_DECLARE_QUALIFIER(name) KZ_##name,
enum { KZ_EXCEPTION_QUALIFIERS(KZ_DECLARE_QUALIFIER) KZ_EXCEPTION_QUALIFIER_COUNT };
#undef KZ_DECLARE_QUALIFIER

/* Ends a handler's list of codes. */
#define KZ_EXCEPTION_LIST_END 255u

/* One exception: the runtime fills it; a handler body reads it. */
typedef struct kz_exception_record {
  uint8_t code, qualifier, level, severity;
  kz_code_address address; /* where it was raised */
  kz_frame* frame;         /* the frame it was raised in */
  int32_t information;
  uint8_t text[256]; /* a length byte, then the characters */
} kz_exception_record;

/* Callee-saved registers, stack pointer and resume address. */
typedef struct kz_jump_buffer {
#if defined(__aarch64__)
  uint64_t words[21]; /* x19-x28, x29, sp, x30, d8-d15 */
#else
  uint64_t words[8];
#endif
} kz_jump_buffer;

/* What the handler search hands to a dispatch code. */
typedef struct kz_dispatch_context {
  kz_exception_record* record;
  kz_handler* handler;
  kz_frame* frame; /* the frame whose list holds the handler */
} kz_dispatch_context;

/* Called with each exception; calls kz_match_exception_list. */
typedef void (*kz_dispatch_code)(kz_dispatch_context* context);

/* A handler record, a local of the procedure that pushes it. */
struct kz_handler {
  kz_handler* next;
  kz_dispatch_code dispatch;
  kz_jump_buffer body;
  kz_temp_mark temp_position;
  kz_exception_record* taken; /* the exception the body handles */
};

/* A label that a non-local exit can reach. */
typedef struct kz_label {
  kz_jump_buffer point;
  kz_temp_mark temp_position;
  int32_t nesting;
} kz_label;

/* The target of a non-local exit to the main program's label. */
#define KZ_MAIN_PROGRAM_FRAME ((kz_frame*)~(uintptr_t)0)

/* Captures the caller's registers; 0 now, nonzero when jumped to.  Raises
   nothing. */
__attribute__((returns_twice)) int64_t kz_capture_jump_point(kz_jump_buffer* point);
/* Links the handler record, a local of the frame's procedure, at the head of
   the frame's list.  Raises nothing. */
void kz_link_handler(kz_frame* frame, kz_handler* handler, kz_dispatch_code dispatch);
/* Ends the protected region normally: unlinks the handler record, which
   must be the head of the frame's list.  Raises nothing. */
void kz_pop_handler(kz_frame* frame, kz_handler* handler);
/* Called by a dispatch code: when the exception's code is or descends from
   one of `codes` (ended by KZ_EXCEPTION_LIST_END), takes it and does not
   return: the frames below the handler's are discarded, the temporaries
   reset to where they were at the push, and the handler body runs.
   Returns when none matches.  Raises nothing. */
void kz_match_exception_list(kz_dispatch_context* context, const uint8_t* codes);
/* Ends a handler body: the exception is done with, and the handler record
   is unlinked.  Raises nothing. */
void kz_end_handler(void);
/* Prepares a label (use KZ_MARK_LABEL).  Raises nothing. */
void kz_prepare_label(kz_label* label);
/* Jumps to `label` in `target`, a frame that encloses the current one (or
   KZ_MAIN_PROGRAM_FRAME): the frames in between are discarded, the
   temporaries reset to where they were at the label.  Any other target
   raises ExcepGOTO, severity 1. */
KZ_NORETURN void kz_non_local_goto(kz_frame* target, const kz_label* label);

/* Pushes a handler: false as the protected region starts, true when an
   exception was taken and the handler body runs.  The body is reached by a
   non-local jump back into this expression (as longjmp returns to setjmp):
   a local of the procedure that the region changes must be volatile for
   the body to see its last value. */
#define KZ_PUSH_HANDLER(frame, handler, dispatch) \
  (kz_link_handler(&(frame), &(handler), (dispatch)), kz_capture_jump_point(&(handler).body) != 0)
/* Marks a label: false where it stands, true when a non-local exit arrives. */
#define KZ_MARK_LABEL(label) (kz_prepare_label(&(label)), kz_capture_jump_point(&(label).point) != 0)

/* The qualifier word: qualifier in the low byte, severity in the high byte. */
#define KZ_QUALIFIER_WORD(qualifier, severity) ((uint16_t)((qualifier) | (severity) << 8))

/* True when the record's code is `ancestor` or descends from it.  Raises
   nothing. */
KZ_BOOL kz_exception_is_a(uint8_t ancestor, const kz_exception_record* record);
/* Raises `code` with the qualifier word (KZ_QUALIFIER_WORD: the severity
   in its high byte) and the information, reported at `address`, in the
   current frame; returns when continued. */
void kz_raise_at(uint32_t code, uint16_t qualifier_word, int32_t information, kz_code_address address);
/* Raises ExcepUser with the information and a ShortString message as text
   (null or empty: no text); returns when continued. */
void kz_raise_user_exception(const uint8_t* message, int32_t information);
/* Unless `condition`, raises ExcepLocalExtension (ExcepAssertion) with the
   top temporary as text; the temporary, which compiled code pushes before
   the call, is released either way.  Continued: returns. */
void kz_check_assertion(KZ_BOOL condition);
/* Raises ExcepIntegerOverflow; continued: returns, compiled code goes on
   with the value it has. */
void kz_raise_integer_overflow(void);
/* Unless lower <= value <= upper, raises the range-check exception that the
   bits 16 to 18 (KZ_MARKER_RANGE_KIND_SHIFT) of the calling procedure's
   marker name, with the value as information: 0 ExcepOrdinalValue
   (ExcepAssignStatement), 1 ExcepActualDiscriminant, 2 ExcepOrdinalValue
   (ExcepValueParameter), 3 ExcepOrdinalValue (ExcepInputValue),
   4 ExcepArrayIndex, 5 ExcepStringIndex, 6 and 7 ExcepOrdinalValue.
   Continued: returns. */
void kz_check_range(int32_t value, int32_t lower, int32_t upper);

/* For processors whose floating-point unit does not trap: called after real arithmetic, where the x87
   would report a fault, it raises the pending unmasked exception at the caller, severity 1 as the x87's
   faults are, and clears the flags: an invalid operation as ExcepOSFailure (ExcepFloatingInvalidOp), a
   division by zero as ExcepIllegalValue (ExcepDivZero), an overflow as ExcepFloatingOverflow.  Where the
   unit traps it does nothing. */
void kz_check_floating_point(void);

/* The checked divisions, for processors whose division does not trap: the quotient (rounded toward
   zero) and the remainder, returned in two registers.  A divisor of 0, or the least value divided by
   -1, raises ExcepIllegalValue (ExcepDivZero) at the caller; continued, the result is the dividend
   and remainder 0.  The 32-bit forms give 32-bit values, extended. */
typedef struct kz_division {
  int64_t quotient;
  int64_t remainder;
} kz_division;
typedef struct kz_unsigned_division {
  uint64_t quotient;
  uint64_t remainder;
} kz_unsigned_division;
kz_division kz_divide_int32(int32_t dividend, int32_t divisor);
kz_division kz_divide_int64(int64_t dividend, int64_t divisor);
kz_unsigned_division kz_divide_uint32(uint32_t dividend, uint32_t divisor);
kz_unsigned_division kz_divide_uint64(uint64_t dividend, uint64_t divisor);
/* Raises ExcepCASE with the selector as information, reported at `address`;
   continued: returns. */
void kz_raise_case_error(int32_t selector, kz_code_address address);

#if defined(__cplusplus)
}
#endif

#undef KZ_BOOL

#endif
