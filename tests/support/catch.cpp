/*
 * Runs a body under an exception handler and returns a copy of what the handler took, with a
 * default dispatch that matches every exception.
 */
#include "support/catch.h"

namespace test {

void TakeEverything(rt::DispatchContext* context) {
  static const uint8_t everything[] = {rt::ExcepPredefined, rt::kExceptionListEnd};
  rt::MatchExceptionList(context, everything);
}

RT_PROCEDURE Caught RunProtected(void (*body)(void*), void* arg, rt::DispatchCode dispatch,
                                 rt::ProcedureFrame** handlerFrame) {
  RT_ENTER(frame, rt::kStandardMarker);
  if (handlerFrame != nullptr) *handlerFrame = &frame;
  rt::HandlerRecord handler;
  Caught caught;
  // False once the handler is set up, so the body runs; true when control comes back here with an
  // exception taken.
  if (RT_PUSH_HANDLER(frame, handler, dispatch)) {
    const rt::ExceptionRecord* r = handler.taken;
    caught.taken = true;
    caught.code = r->code;
    caught.qualifier = r->qualifier;
    caught.level = r->level;
    caught.severity = r->severity;
    caught.information = r->information;
    // The first byte of the text is its length.
    caught.text.assign(reinterpret_cast<const char*>(r->text + 1), r->text[0]);
    caught.address = r->address;
    caught.frame = r->frame;
    // These three must be read before EndHandler, while the handler body is still running.
    caught.nestingInBody = rt::CurrentThreadBlock()->nesting;
    caught.frameInBody = rt::currentFrame;
    caught.tempInBody = rt::RecordTempPosition();
    rt::EndHandler();
  } else {
    body(arg);
    rt::PopHandler(&frame, &handler);
  }
  RT_LEAVE(frame);
  return caught;
}

}  // namespace test
