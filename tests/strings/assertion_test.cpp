#include <gtest/gtest.h>

#include <cstring>

#include "strings/assertion.h"
#include "strings/temp_stack.h"
#include "support/catch.h"
#include "support/program_stack.h"

namespace {

// Pushes a temporary with the message as compiled code does.
void PushMessage(const char* text) {
  uint32_t length = static_cast<uint32_t>(std::strlen(text));
  uint32_t area = (length + 5) & ~3u;
  uint8_t* at = rt::ReserveTempBytes(4 + area, nullptr);
  uint32_t descriptor = length | (area << 16);
  std::memcpy(at, &descriptor, 4);
  std::memset(at + 4, 0, area);
  std::memcpy(at + 4, text, length);
}

TEST(Assertion, TakesItsMessageFromTheTemporaries) {
  test::OnProgramStack([] {
    rt::TempMark before = rt::RecordTempPosition();
    PushMessage("base");  // below the message: must stay
    rt::TempMark base = rt::RecordTempPosition();
    PushMessage("holds");
    EXPECT_FALSE(test::Protect([] { rt::CheckAssertion(true); }).taken);
    EXPECT_EQ(rt::RecordTempPosition(), base);
    // Taken by a handler, the temporaries are those of the handler's frame.
    test::Caught c = test::Protect([] {
      PushMessage("count is wrong");
      rt::CheckAssertion(false);
    });
    EXPECT_EQ(c.code, rt::ExcepLocalExtension);
    EXPECT_EQ(c.qualifier, rt::ExcepAssertion);
    EXPECT_EQ(c.text, "count is wrong");
    EXPECT_EQ(rt::RecordTempPosition(), base);
    rt::RestoreTempPosition(before);
  });
}

}  // namespace
