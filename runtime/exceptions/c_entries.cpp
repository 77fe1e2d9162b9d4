// The C entry points of raising, handlers, non-local exits and Halt
// (kzrt/kzrt.h).
#include <cstddef>

#include "exceptions/arithmetic_checks.h"
#include "exceptions/exception_codes.h"
#include "exceptions/handlers.h"
#include "exceptions/nonlocal_goto.h"
#include "exceptions/raise.h"
#include "exceptions/termination.h"
#include "exceptions/thread_block.h"
#include "kzrt/kzrt.h"

namespace rt {
namespace {

// The C header and the runtime define the end mark of a code list separately. Were they to differ,
// a list built with the C constant would not end where the runtime expects it to.
static_assert(KZ_EXCEPTION_LIST_END == kExceptionListEnd);
// One sample compares the C macro with the C++ function: qualifier 57 and severity 1 must give hex
// 0139 in both.
static_assert(KZ_QUALIFIER_WORD(ExcepStringSizeError, 1) == QualifierWord(ExcepStringSizeError, 1));

// The entry points below reinterpret pointers to the C structs as pointers to the runtime's own
// types without copying, so sizes and field offsets must agree. A field added or moved on one side
// alone stops the build here instead of corrupting records at run time.
static_assert(sizeof(kz_exception_record) == sizeof(ExceptionRecord));
static_assert(offsetof(kz_exception_record, address) == offsetof(ExceptionRecord, address));
static_assert(offsetof(kz_exception_record, frame) == offsetof(ExceptionRecord, frame));
static_assert(offsetof(kz_exception_record, information) == offsetof(ExceptionRecord, information));
static_assert(offsetof(kz_exception_record, text) == offsetof(ExceptionRecord, text));

// A size mismatch here would let one side read or write beyond the buffer that the other side laid
// out.
static_assert(sizeof(kz_jump_buffer) == sizeof(JumpBuffer));
static_assert(sizeof(kz_handler) == sizeof(HandlerRecord));
static_assert(offsetof(kz_handler, dispatch) == offsetof(HandlerRecord, dispatch));
static_assert(offsetof(kz_handler, body) == offsetof(HandlerRecord, body));
static_assert(offsetof(kz_handler, temp_position) == offsetof(HandlerRecord, tempPosition));
static_assert(offsetof(kz_handler, taken) == offsetof(HandlerRecord, taken));
static_assert(sizeof(kz_dispatch_context) == sizeof(DispatchContext));
static_assert(offsetof(kz_dispatch_context, handler) == offsetof(DispatchContext, handler));
static_assert(offsetof(kz_dispatch_context, frame) == offsetof(DispatchContext, frame));
static_assert(sizeof(kz_label) == sizeof(JumpLabel));
static_assert(offsetof(kz_label, temp_position) == offsetof(JumpLabel, tempPosition));
static_assert(offsetof(kz_label, nesting) == offsetof(JumpLabel, nesting));

// Converts the pointer type alone: the address is unchanged, and nothing in the frame is read.
ProcedureFrame* Frame(kz_frame* frame) { return reinterpret_cast<ProcedureFrame*>(frame); }

}  // namespace
}  // namespace rt

extern "C" {

void kz_link_handler(kz_frame* frame, kz_handler* handler, kz_dispatch_code dispatch) {
  rt::LinkHandler(rt::Frame(frame), reinterpret_cast<rt::HandlerRecord*>(handler),
                  reinterpret_cast<rt::DispatchCode>(dispatch));
}
void kz_pop_handler(kz_frame* frame, kz_handler* handler) {
  rt::PopHandler(rt::Frame(frame), reinterpret_cast<rt::HandlerRecord*>(handler));
}
// No length is passed because the list carries its own end, the byte 255. A list for
// ExcepIntegerOverflow and ExcepIllegalValue is 50, 53, 255.
void kz_match_exception_list(kz_dispatch_context* context, const uint8_t* codes) {
  rt::MatchExceptionList(reinterpret_cast<rt::DispatchContext*>(context), codes);
}
void kz_end_handler() { rt::EndHandler(); }
void kz_prepare_label(kz_label* label) { rt::PrepareLabel(reinterpret_cast<rt::JumpLabel*>(label)); }
void kz_non_local_goto(kz_frame* target, const kz_label* label) {
  rt::NonLocalGoto(rt::Frame(target), reinterpret_cast<const rt::JumpLabel*>(label));
}

// The test follows the tree of codes, so an ancestor of ExcepNumeric also accepts a record with
// ExcepIntegerOverflow, whose parent it is. The record needs no cast, as ExceptionIsA takes an
// untyped pointer.
bool kz_exception_is_a(uint8_t ancestor, const kz_exception_record* record) {
  return rt::ExceptionIsA(ancestor, record);
}
// Here the caller supplies the code address to report, whereas entries such as kz_check_range take
// none.
void kz_raise_at(uint32_t code, uint16_t qualifierWord, int32_t information, kz_code_address address) {
  rt::RaiseAt(code, qualifierWord, information, address);
}
void kz_raise_user_exception(const uint8_t* message, int32_t information) {
  rt::RaiseUserException(message, information);
}
void kz_raise_integer_overflow() { rt::RaiseIntegerOverflow(); }
void kz_check_range(int32_t value, int32_t lower, int32_t upper) { rt::CheckRange(value, lower, upper); }
void kz_check_floating_point() { rt::CheckFloatingPoint(); }
// The operand type decides what overflows: the least 32-bit value divided by -1 raises even though
// its quotient would fit in 64 bits, and if continued gives that dividend with remainder 0.
// Ordinary division truncates, so -7 by 2 gives -3 and remainder -1.
kz_division kz_divide_int32(int32_t dividend, int32_t divisor) {
  return rt::CheckedDivide<kz_division>(dividend, divisor);
}
// Shares its result type with the 32-bit entry, so the fields must be able to hold a full 64-bit
// quotient and remainder.
kz_division kz_divide_int64(int64_t dividend, int64_t divisor) {
  return rt::CheckedDivide<kz_division>(dividend, divisor);
}
// For unsigned operands the overflow test is constantly false, and a divisor of 0 is the one case
// that raises. The largest value is an ordinary divisor here, not -1: 5 divided by 4294967295
// gives 0 and remainder 5.
kz_unsigned_division kz_divide_uint32(uint32_t dividend, uint32_t divisor) {
  return rt::CheckedDivide<kz_unsigned_division>(dividend, divisor);
}
kz_unsigned_division kz_divide_uint64(uint64_t dividend, uint64_t divisor) {
  return rt::CheckedDivide<kz_unsigned_division>(dividend, divisor);
}
void kz_raise_case_error(int32_t selector, kz_code_address address) { rt::RaiseCaseError(selector, address); }
void kz_check_string_index(int32_t index, int32_t bound) { rt::CheckStringIndex(index, bound); }

// Stores the code and returns to the caller; unlike kz_halt it does not call Halt.
void kz_set_exit_code(int32_t code) { rt::ExitCode = code; }
void kz_halt(int32_t code) { rt::Halt(code); }

}  // extern "C"
