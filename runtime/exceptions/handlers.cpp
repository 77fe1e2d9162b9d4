// The handler search, matching and the transfer into a handler's frame.

#include "exceptions/handlers.h"

#include "exceptions/exception_codes.h"
#include "exceptions/transfer.h"
#include "platform/runtime_stack.h"
#include "platform/stack_line.h"

namespace rt {

namespace {

// A list is valid when it ends within kMaxHandlerLinks records and every
// record lies inside the frame's part of the stack: below the frame's top
// (its locals lie above its frame record on some processors) and at or above
// the signalling routine.
bool HandlerListIsValid(const ProcedureFrame* frame, const void* signallingLevel) {
  auto upper = reinterpret_cast<uintptr_t>(CallerStackLevel(frame->machineFrame));
  auto lower = reinterpret_cast<uintptr_t>(StackLevelSeenFrom(signallingLevel, frame->machineFrame));
  const HandlerRecord* handler = frame->handlerList;
  for (int links = 0; handler != kEmptyHandlerList; ++links) {
    auto at = reinterpret_cast<uintptr_t>(handler);
    if (links == kMaxHandlerLinks || at >= upper || at < lower) return false;
    handler = handler->next;
  }
  return true;
}

constexpr uint32_t kHandlerFrameBits = kMarkerCompiled | kMarkerHasHandlers;

}  // namespace

void LinkHandler(ProcedureFrame* frame, HandlerRecord* handler, DispatchCode dispatch) {
  RearmStackLineAboveCaller();
  handler->next = frame->handlerList;
  handler->dispatch = dispatch;
  handler->tempPosition = RecordTempPosition();
  handler->taken = nullptr;
  frame->handlerList = handler;
}

void OfferToHandlers(ExceptionRecord* record, ProcedureFrame* start, const void* signallingLevel) {
  for (ProcedureFrame* frame = start; frame != nullptr && frame->link != nullptr; frame = frame->link) {
    if ((frame->marker & kHandlerFrameBits) != kHandlerFrameBits) continue;
    if (!HandlerListIsValid(frame, signallingLevel)) continue;
    for (HandlerRecord* handler = frame->handlerList; handler != kEmptyHandlerList;
         handler = handler->next) {
      // A handler whose body is running does not take the exceptions raised
      // there: they go to the handlers outside it, or to the report.
      if (handler->taken != nullptr) continue;
      DispatchContext context{record, handler, frame};
      handler->dispatch(&context);
    }
  }
}

void MatchExceptionList(DispatchContext* context, const uint8_t* codes) {
  for (const uint8_t* code = codes; *code != kExceptionListEnd; ++code) {
    if (!CodeIsA(*code, context->record->code)) continue;
    ProcedureFrame* left = FrameCalledBy(context->frame);
    if (left == nullptr) return;
    HandlerRecord* handler = context->handler;
    handler->taken = context->record;
    // The exception stays counted until its handler body ends.
    TransferControl({&handler->body, context->frame, handler->tempPosition, CurrentThreadBlock()->nesting},
                    left);
  }
}

void EndHandler() {
  --CurrentThreadBlock()->nesting;
  currentFrame->handlerList = currentFrame->handlerList->next;
}

}  // namespace rt
