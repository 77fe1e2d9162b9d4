#include "strings/assertion.h"

#include "exceptions/raise.h"
#include "strings/temp_view.h"

namespace rt {

void CheckAssertion(bool condition) {
  if (condition) {
    ReleaseTopTemp();
    return;
  }
  // The message is copied out before its temporary is released: the
  // handlers see the temporaries as they were before the statement.
  TempView message = TopTemp();
  uint32_t length = message.length < kInfoTextCapacity ? message.length : kInfoTextCapacity;
  uint8_t text[kInfoTextCapacity];
  __builtin_memcpy(text, message.Characters(), length);
  ReleaseTopTemp();
  RaiseWithText(ExcepLocalExtension, QualifierWord(ExcepAssertion, 0), 0,
                CompiledCallSite(__builtin_frame_address(0)), currentFrame, length, text);
}

}  // namespace rt
