// Helpers for tests of the string operations: pushing and reading
// temporaries, a guard of bytes beyond the operands that no operation may
// touch, and running code in a compiled frame with chosen check options.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "frames/frames.h"
#include "strings/string_layouts.h"
#include "strings/string_temps.h"
#include "strings/temp_stack.h"

namespace stringtest {

inline void Push(const std::string& text) { rt::PushChars(text.data(), static_cast<uint32_t>(text.size())); }

inline uint32_t TopDescriptor() { return rt::LoadDescriptor(rt::tempStack.top); }

inline std::string TopText() {
  return std::string(reinterpret_cast<const char*>(rt::tempStack.top + 4),
                     rt::DescriptorCount(TopDescriptor()));
}

// The top temporary is well formed: its area fits its length, and every byte
// after the characters up to the end of the area is zero.
inline ::testing::AssertionResult TopIsWellFormed() {
  uint32_t d = TopDescriptor();
  uint32_t length = rt::DescriptorCount(d);
  if (rt::DescriptorArea(d) != rt::StringAreaSize(length))
    return ::testing::AssertionFailure() << "area " << rt::DescriptorArea(d) << " for length " << length;
  for (uint32_t k = length; k < rt::DescriptorArea(d); ++k)
    if (rt::tempStack.top[4 + k] != 0)
      return ::testing::AssertionFailure()
             << "byte " << k << " of the area is " << int{rt::tempStack.top[4 + k]};
  return ::testing::AssertionSuccess();
}

inline const uint8_t* TopTempEnd() { return rt::tempStack.top + 4 + rt::DescriptorArea(TopDescriptor()); }

// Fills the next `bytes` bytes below the top with garbage, so that an
// operation that relies on bytes it did not write is seen.
inline void SpoilBelowTop(uint32_t bytes = 70000) {
  std::memset(rt::ReserveTempBytes(bytes, nullptr), 0xA5, bytes);
  rt::ReleaseTempBytes(bytes);
}

// Bytes on the temporary stack beyond the operands (pushed before them).
class Beyond {
 public:
  static constexpr uint32_t kSize = 24;
  Beyond() {
    at_ = rt::ReserveTempBytes(kSize, nullptr);
    for (uint32_t k = 0; k < kSize; ++k) at_[k] = static_cast<uint8_t>(0xC0 + k);
    SpoilBelowTop();
  }
  // Where the operands' storage ends, and so must every result.
  const uint8_t* start() const { return at_; }
  // Releases everything pushed since, and these bytes.
  void Release() const { rt::RestoreTempPosition(at_ + kSize); }
  ::testing::AssertionResult Untouched() const {
    for (uint32_t k = 0; k < kSize; ++k)
      if (at_[k] != static_cast<uint8_t>(0xC0 + k))
        return ::testing::AssertionFailure() << "byte " << k << " changed";
    return ::testing::AssertionSuccess();
  }

 private:
  uint8_t* at_;
};

// Runs `body` in a compiled procedure whose marker word is `marker`.
RT_PROCEDURE inline void RunInFrame(uint32_t marker, void (*body)(void*), void* arg) {
  RT_ENTER(frame, marker);
  body(arg);
  RT_LEAVE(frame);
  asm volatile("" ::: "memory");  // the call to body is not the last one
}

template <class F>
void WithMarker(uint32_t marker, F&& f) {
  using Body = std::remove_reference_t<F>;
  RunInFrame(
      marker, [](void* p) { (*static_cast<Body*>(p))(); }, const_cast<void*>(static_cast<const void*>(&f)));
}

inline constexpr uint32_t kChecksOff = rt::kStandardMarker;
inline constexpr uint32_t kOverflowCheck = rt::kStandardMarker | rt::kMarkerStringOverflowCheck;
inline constexpr uint32_t kSubstringCheck = rt::kStandardMarker | rt::kMarkerSubstringCheck;

// How a string check is met: off (the operation goes on silently), on with a
// handler that takes the exception, or on with the program continuing after
// the report.
enum class CheckMode { Off, Taken, Continued };
inline const char* ModeName(CheckMode m) {
  return m == CheckMode::Off ? "off" : m == CheckMode::Taken ? "taken" : "continued";
}

}  // namespace stringtest
