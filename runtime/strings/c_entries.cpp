// The C entry points of strings, temporaries and heap strings
// (kzrt/kzrt.h).
#include <cstddef>

#include "kzrt/kzrt.h"
#include "strings/assertion.h"
#include "strings/c_lengths.h"
#include "strings/compiled_temps.h"
#include "strings/heap_string.h"
#include "strings/new_string.h"
#include "strings/string_compare.h"
#include "strings/string_layouts.h"
#include "strings/string_search.h"
#include "strings/string_store.h"
#include "strings/string_temps.h"
#include "strings/substring_bounds.h"
#include "strings/temp_results.h"
#include "strings/temp_stack.h"
#include "strings/temp_view.h"
#include "strings/value_parameters.h"

namespace rt {
namespace {

// The C header states these layouts as macros of its own, so a change on either side that breaks
// the agreement at these samples stops the build.
static_assert(KZ_STRING_AREA_SIZE(65530) == StringAreaSize(65530) &&
              KZ_STRING_AREA_SIZE(1) == StringAreaSize(1));
static_assert(KZ_STRING_DESCRIPTOR(12) == MakeStringDescriptor(12));
// The first character sits in the lowest byte: ' ', 'j', 'u', 'm' give 0x6D756A20, and a lone 'k'
// gives 0x6B.
static_assert(KZ_TEMP_GROUP(' ', 'j', 'u', 'm') == TempGroup(" jum") &&
              KZ_TEMP_GROUP('k', 0, 0, 0) == TempGroup("k"));
using BoundedTwenty = KZ_BOUNDED_STRING(20);
static_assert(sizeof(BoundedTwenty) == sizeof(BoundedString<20>));
static_assert(KZ_PRESET_FF == kPresetFF && KZ_PRESET_SHORT_FORM == kPresetShortForm);
// The C structures are separate types from the runtime's, held to the same size and the same
// offset of the second field.
static_assert(sizeof(kz_string_destination) == sizeof(StringDestination));
static_assert(offsetof(kz_string_destination, free) == offsetof(StringDestination, free));
static_assert(sizeof(kz_substring) == sizeof(Substring));
static_assert(offsetof(kz_substring, count) == offsetof(Substring, count));

// Copies field by field, so a caller's structure changes only where an entry assigns the result
// back to it.
kz_string_destination ToC(StringDestination d) { return {d.next, d.free}; }
StringDestination FromC(kz_string_destination d) { return {d.next, d.free}; }

// The size given to a conversion of the top temporary into a value.  A
// refused one (RefusedLength) is repaired as 0, the temporary becoming the
// empty one, which fits a value of any size without a cut.
[[gnu::always_inline]] inline uint32_t ValueSize(uint32_t size, void* entryFrame) {
  // The frame comes in as a parameter because the error is raised at the caller of the entry, so
  // each entry has to take its own frame address.
  if (!RefusedLength(size, entryFrame)) [[likely]]
    return size;
  // Dropping before pushing keeps the number of temporaries the same, so the conversion that
  // follows still finds one on top.
  DropTemp();
  PushChars("", 0);
  return 0;
}

}  // namespace
}  // namespace rt

// Every length, count, capacity and free count below is refused when it is
// 2^31 or more (rt::RefusedLength); the entry then reads and writes nothing
// of the strings, or completes with the repair its comment in kzrt.h states.
extern "C" {

kz_temp_mark kz_record_temp_position() { return rt::RecordTempPosition(); }
void kz_restore_temp_position(kz_temp_mark mark) { rt::RestoreTempPosition(mark); }
void kz_push_temp_word(uint32_t word) { rt::PushTempWord(word); }
void kz_push_chars(const void* characters, uint32_t length) {
  // Still pushes a temporary, an empty one, so the stack holds the one that the caller's later
  // operations count on.
  if (rt::RefusedLength(length, __builtin_frame_address(0))) length = 0;
  rt::PushChars(characters, length);
}
void kz_push_short_string(const uint8_t* shortString) { rt::PushShortString(shortString); }
// Pointer and length come from two separate calls, so they describe the same temporary only while
// nothing is pushed or dropped in between.
uint8_t* kz_top_temp_characters() { return rt::TopTemp().Characters(); }
uint32_t kz_top_temp_length() { return rt::TopTemp().length; }
uint32_t kz_drop_temp() { return rt::DropTemp(); }
uint8_t kz_pop_to_char() { return rt::PopToChar(); }
void kz_concat_temps() { rt::ConcatTemps(); }
void kz_tail_substring(int32_t position) { rt::TailSubstring(position); }
void kz_trim_right() { rt::TrimRight(); }
void kz_trim_left() { rt::TrimLeft(); }

kz_string_destination kz_pop_to_string(uint8_t* destination, uint32_t width) {
  // A refused width still takes the temporary off the stack, and the result points at the
  // unchanged start of the destination with no free places.
  if (rt::RefusedLength(width, __builtin_frame_address(0))) {
    rt::DropTemp();
    return {destination, 0};
  }
  return rt::ToC(rt::PopToString(destination, width));
}
// The maximum is a single byte and cannot reach 2^31, so there is nothing to refuse.
void kz_pop_to_short_string(uint8_t* shortString, uint8_t maxLength) {
  rt::PopToShortString(shortString, maxLength);
}
void kz_copy_chars(const void* source, uint32_t count, kz_string_destination* destination) {
  // Checks the free count inside the caller's structure as well as the argument. On refusal that
  // structure keeps its old position and count.
  if (rt::RefusedLengths(count, destination->free, __builtin_frame_address(0))) return;
  // CopyChars advances a destination of the runtime's own type, so it works on a local copy that
  // is written back afterwards. Without the write-back the next append would start at the old
  // place.
  rt::StringDestination own = rt::FromC(*destination);
  rt::CopyChars(source, count, &own);
  *destination = rt::ToC(own);
}
void kz_append_char(uint8_t character, kz_string_destination* destination) {
  if (rt::RefusedLength(destination->free, __builtin_frame_address(0))) return;
  rt::StringDestination own = rt::FromC(*destination);
  rt::AppendChar(character, &own);
  *destination = rt::ToC(own);
}
// The end arrives by value and nothing is handed back, so the caller's own copy of it stays as it
// was.
void kz_end_bounded_store(uint8_t* places, uint32_t capacity, kz_string_destination end) {
  if (rt::RefusedLengths(capacity, end.free, __builtin_frame_address(0))) return;
  rt::EndBoundedStore(places, capacity, rt::FromC(end));
}
void kz_pad_with_blanks(kz_string_destination end) {
  if (rt::RefusedLength(end.free, __builtin_frame_address(0))) return;
  rt::PadWithBlanks(rt::FromC(end));
}

// A refused capacity reads as the empty string, and the places are not looked at.
uint32_t kz_bounded_string_length(const uint8_t* places, uint32_t capacity) {
  if (rt::RefusedLength(capacity, __builtin_frame_address(0))) return 0;
  return rt::BoundedStringLength(places, capacity);
}
void kz_store_bounded_string(uint8_t* places, uint32_t capacity, const void* characters, uint32_t length) {
  if (rt::RefusedLengths(capacity, length, __builtin_frame_address(0))) return;
  rt::StoreBoundedString(places, capacity, characters, length);
}
void kz_store_char_array(uint8_t* places, uint32_t n, const void* characters, uint32_t length) {
  if (rt::RefusedLengths(n, length, __builtin_frame_address(0))) return;
  rt::StoreCharArray(places, n, characters, length);
}

// Only the length can be refused; first and last are signed and go on unchanged, negative or not.
// The refused result is an empty substring at the start of the characters.
kz_substring kz_substring_bounds(const void* characters, uint32_t length, int32_t first, int32_t last) {
  if (rt::RefusedLength(length, __builtin_frame_address(0))) return {static_cast<const uint8_t*>(characters), 0};
  rt::Substring s = rt::SubstringBounds(characters, length, first, last);
  return {s.first, s.count};
}
bool kz_equal_strings(const void* a, uint32_t lengthA, const void* b, uint32_t lengthB) {
  // Two operands with the same refused length compare as unequal, even when both pointers are the
  // same.
  if (rt::RefusedLengths(lengthA, lengthB, __builtin_frame_address(0))) return false;
  return rt::EqualStrings(a, lengthA, b, lengthB);
}
bool kz_equal_temps() { return rt::EqualTemps(); }
int32_t kz_compare_temps() { return rt::CompareTemps(); }
uint32_t kz_index_of() { return rt::IndexOf(); }
uint32_t kz_index_of_char(const void* characters, uint32_t length, uint8_t character) {
  if (rt::RefusedLength(length, __builtin_frame_address(0))) return 0;
  return rt::IndexOfChar(characters, length, character);
}
uint8_t* kz_temp_to_char_array(uint32_t length) {
  // ValueSize may replace the temporary on top, so it has to finish before the conversion reads
  // that temporary, which the nested call guarantees.
  return rt::TempToCharArray(rt::ValueSize(length, __builtin_frame_address(0)));
}
uint8_t* kz_temp_to_bounded_value(uint32_t capacity) {
  return rt::TempToBoundedValue(rt::ValueSize(capacity, __builtin_frame_address(0)));
}
uint8_t* kz_temp_to_short_value(uint8_t maxLength) { return rt::TempToShortValue(maxLength); }

// The capacity is signed here and goes on as it is: NewHeapString does its own range check and
// continues with 100 in place of a bad value.
void kz_new_heap_string(uint8_t** variable, int32_t capacity, uint8_t flags) {
  rt::NewHeapString(variable, capacity, flags);
}
void kz_dispose_heap_string(uint8_t* first) { rt::DisposeHeapString(first); }
// This and the length read the descriptor in the four bytes before the pointer without a null
// test, so the pointer must designate a string's first character.
uint32_t kz_heap_string_capacity(const uint8_t* first) { return rt::HeapStringCapacity(first); }
uint32_t kz_heap_string_length(const uint8_t* first) { return rt::HeapStringLength(first); }

// The message temporary is released when the condition holds too, so the caller has to push one
// before each check, whatever the outcome.
void kz_check_assertion(bool condition) { rt::CheckAssertion(condition); }

}  // extern "C"
