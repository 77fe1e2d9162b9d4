// Handler lists in compiled frames.  A handler record names the dispatch code
// that the handler search calls with each exception; the dispatch code calls
// MatchExceptionList, which either returns (not taken) or transfers control
// into the handler's frame, where the handler body runs.
#pragma once

#include <cstdint>

#include "exceptions/exception_codes.h"
#include "exceptions/thread_block.h"
#include "frames/temp_position.h"
#include "platform/jump.h"

namespace rt {

struct HandlerRecord;

// What the search hands to a dispatch code.
struct DispatchContext {
  ExceptionRecord* record;
  HandlerRecord* handler;
  ProcedureFrame* frame;  // the frame whose list holds the handler
};

using DispatchCode = void (*)(DispatchContext* context);

struct HandlerRecord {
  HandlerRecord* next;    // the next older record of the frame, or kEmptyHandlerList
  DispatchCode dispatch;
  JumpBuffer body;        // where the handler body starts
  TempMark tempPosition;  // the temporary stack when the record was pushed
  ExceptionRecord* taken;  // the exception that the body handles; null until one is taken
};

inline constexpr int kMaxHandlerLinks = 20;

// Links the record at the head of the frame's list.
void LinkHandler(ProcedureFrame* frame, HandlerRecord* handler, DispatchCode dispatch);

// PushHandler: links the record and captures the start of the handler body.
// Evaluates to false when the protected region starts, and to true when an
// exception was taken and the handler body runs (handler.taken is set).
#define RT_PUSH_HANDLER(frame, handler, dispatch) \
  (::rt::LinkHandler(&(frame), &(handler), (dispatch)), ::rt::rt_capture_jump_point(&(handler).body) != 0)

// Ends the protected region normally: unlinks the record.
[[gnu::always_inline]] inline void PopHandler(ProcedureFrame* frame, HandlerRecord* handler) {
  frame->handlerList = handler->next;
}

// For each code of `codes` (ended by kExceptionListEnd): when the record's
// code is or descends from it, takes the exception: calls the unwind hooks with
// the discarded stack, resets the frame chain and the temporaries, and resumes in
// the handler body.  Returns when no code matches.
[[gnu::noinline]] void MatchExceptionList(DispatchContext* context, const uint8_t* codes);

// Ends a handler body: decrements the nesting count and unlinks the head
// record of the current frame's list.
void EndHandler();

// Offers the record to the handlers of the frames from `start` outwards;
// handler records below `signallingLevel` (the signalling routine's machine
// frame) are not valid.  Returns when none took it.
void OfferToHandlers(ExceptionRecord* record, ProcedureFrame* start, const void* signallingLevel);

}  // namespace rt
