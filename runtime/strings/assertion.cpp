/*
 * Releases the message temporary when the condition holds, and otherwise makes it the text of an
 * exception that it signals.
 */
#include "strings/assertion.h"

#include "exceptions/raise.h"
#include "strings/temp_view.h"

namespace rt {

void CheckAssertion(bool condition) {
  if (condition) {
    ReleaseTopTemp();
    return;
  }
  TempView message = TopTemp();
  ExceptionRecord* record =
      NewExceptionRecord(ExcepLocalExtension, CompiledCallSite(__builtin_frame_address(0)),
                         currentFrame, QualifierWord(ExcepAssertion, 0), 0);
  if (message.length > 0) SetExceptionText(message.length, message.Characters(), record);
  // Released before signalling, because a handler that never returns here would leave the message
  // on the stack.
  ReleaseTopTemp();
  SignalException(record);
}

}  // namespace rt
