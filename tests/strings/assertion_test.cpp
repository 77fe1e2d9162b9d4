#include <gtest/gtest.h>

#include <cstring>
#include <string>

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

// The message as the information text: none for an empty one, at most 255
// characters of a longer one; the temporary is released whatever its length.
TEST(Assertion, CutsItsMessageToTheTextsRoom) {
  const std::string longest(255, 'm');
  const struct {
    std::string message, text;
  } cases[] = {{"", ""}, {"x", "x"}, {longest, longest}, {longest + "overflow", longest}};
  for (const auto& c : cases) {
    test::OnProgramStack([&] {
      rt::TempMark before = rt::RecordTempPosition();
      test::Caught caught = test::Protect([&] {
        PushMessage(c.message.c_str());
        rt::CheckAssertion(false);
      });
      EXPECT_TRUE(caught.taken);
      EXPECT_EQ(caught.text, c.text) << c.message.size();
      EXPECT_EQ(rt::RecordTempPosition(), before);
    });
  }
}

}  // namespace
