// The string operations on temporaries chosen by the input: pushes,
// concatenation, tails, trimming, comparison and search, against a stack of
// strings.  After every operation the top temporary holds the model's text,
// is well formed (zeros to the end of its area), the stack has the model's
// depth in bytes, and guard bytes pushed below the operands are untouched.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "exceptions/exception_codes.h"
#include "strings/string_compare.h"
#include "strings/string_layouts.h"
#include "strings/string_search.h"
#include "strings/string_temps.h"
#include "strings/temp_results.h"
#include "strings/temp_stack.h"
#include "support/byte_reader.h"
#include "support/catch.h"
#include "support/fuzz_stack.h"

namespace {

// The guard bytes run from 0xC0 to 0xDF, each one different, so bytes moved by one place are
// noticed as well as bytes overwritten.
constexpr uint32_t kGuard = 32;

// The bytes one temporary takes on the stack: a descriptor of 4, then its area. Check adds these
// up over the model to find where the top must be.
uint32_t Footprint(const std::string& s) { return 4 + rt::StringAreaSize(static_cast<uint32_t>(s.size())); }

std::string TopText() {
  uint32_t d = rt::LoadDescriptor(rt::tempStack.top);
  return std::string(reinterpret_cast<const char*>(rt::tempStack.top + 4), rt::DescriptorCount(d));
}

class Script {
 public:
  explicit Script(fuzz::ByteReader& in) : in_(in) {}

  // The stack grows downwards, so reserving the guard first puts it above every operand of the
  // script.
  void Run() {
    guard_ = rt::ReserveTempBytes(kGuard, nullptr);
    for (uint32_t k = 0; k < kGuard; ++k) guard_[k] = static_cast<uint8_t>(0xC0 + k);
    // Garbage below the guard, so that an operation relying on bytes it did
    // not write is seen.
    std::memset(rt::ReserveTempBytes(70000, nullptr), 0xA5, 70000);
    // The top is back at the guard, and the operands pushed from here on are built over the 0xA5
    // bytes.
    rt::ReleaseTempBytes(70000);
    // A step that starts with input left may run out of it halfway; the reader then gives zeros
    // and the step still completes.
    for (step_ = 0; !in_.Empty() && step_ < 500; ++step_) {
      Step();
      Check();
    }
    // Gives back the guard together with whatever temporaries the script left below it.
    rt::RestoreTempPosition(guard_ + kGuard);
  }

 private:
  void Push() {
    // Four byte values in 256 ask for up to 4000 characters, the others for at most 23. Once the
    // input is used up Below gives 0 and picks the long case, but Bytes then returns an empty
    // string.
    std::string text = in_.Bytes(in_.Below(64) == 0 ? 4000 : in_.Below(24));
    if (in_.Byte() & 1)  // blanks to trim
      text = std::string(in_.Below(4), ' ') + text + std::string(in_.Below(4), ' ');
    rt::PushChars(text.data(), static_cast<uint32_t>(text.size()));
    model_.push_back(text);
  }

  void Step() {
    uint8_t op = in_.Byte() % 10;
    // With fewer than two temporaries, everything but a tail becomes a push. A drop therefore
    // never takes the last one.
    if (model_.size() < 2 && op > 2) op = 0;
    if (model_.empty()) op = 0;
    if (op < 2) {
      Push();
      return;
    }
    std::string& top = model_.back();
    switch (op) {
      case 2: {  // a tail, valid or not
        int32_t length = static_cast<int32_t>(top.size());
        // The position runs from -1 to length + 2. For 5 characters that is -1 to 7: 1 to 6 are
        // valid, 6 leaving an empty string, and -1, 0 and 7 must be refused.
        int32_t position = static_cast<int32_t>(in_.Below(static_cast<uint32_t>(length) + 4)) - 1;
        if (position >= 1 && position <= length + 1) {
          rt::TailSubstring(position);
          top = top.substr(static_cast<size_t>(position - 1));
        } else {
          // A Protect of its own keeps the expected raise from ending the script. The model stays
          // as it is, so Check also proves that a refused tail changed nothing.
          test::Caught c = test::Protect([&] { rt::TailSubstring(position); });
          if (!c.taken || c.code != rt::ExcepSubstring)
            fuzz::Fail("step %d: tail %d of %d characters was not refused (%d)", step_, position, length, c.code);
        }
        break;
      }
      case 3: {
        std::string& lower = model_[model_.size() - 2];
        // A result too long for a descriptor is not tried; dropping the top keeps model and stack
        // in step.
        if (top.size() + lower.size() > rt::kMaxDescriptorCount) {
          rt::DropTemp();
          model_.pop_back();
          break;
        }
        rt::ConcatTemps();
        // The top is the left operand: "ab" on top of "cd" gives "abcd". The text must be joined
        // before pop_back, which ends the life of `top`.
        lower = top + lower;
        model_.pop_back();
        break;
      }
      case 4:
        rt::TrimRight();
        // For a text of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
        // whole text goes.
        top.erase(top.find_last_not_of(' ') + 1);
        break;
      case 5:
        rt::TrimLeft();
        // The minimum turns npos, found in a text of blanks only, into the full length.
        top.erase(0, std::min(top.find_first_not_of(' '), top.size()));
        break;
      case 6: {
        const std::string& a = model_[model_.size() - 2];
        size_t common = std::min(a.size(), top.size());
        const std::string& longer = a.size() > top.size() ? a : top;
        // Equality ignores trailing blanks: "ab" equals "ab  ", but not "ab c". Both operands stay
        // on the stack, as they do for the next two operations.
        bool expected = a.compare(0, common, top, 0, common) == 0 &&
                        longer.find_first_not_of(' ', common) == std::string::npos;
        if (rt::EqualTemps() != expected) fuzz::Fail("step %d: EqualTemps is not %d", step_, expected);
        break;
      }
      case 7: {
        const std::string& a = model_[model_.size() - 2];
        // Here blanks count: "ab" is less than "ab ", though EqualTemps takes them as equal.
        int expected = a.compare(top);  // std::string compares as unsigned char
        int32_t got = rt::CompareTemps();
        if ((got < 0) != (expected < 0) || (got == 0) != (expected == 0))
          fuzz::Fail("step %d: CompareTemps gives %d, expected the sign of %d", step_, got, expected);
        break;
      }
      case 8: {
        const std::string& subject = model_[model_.size() - 2];
        size_t found = subject.find(top);
        // Positions count from 1 and 0 means not found: "cd" in "abcd" gives 3, and an empty text
        // on top gives 1.
        uint32_t expected = found == std::string::npos ? 0 : static_cast<uint32_t>(found + 1);
        uint32_t got = rt::IndexOf();
        if (got != expected) fuzz::Fail("step %d: IndexOf gives %u, expected %u", step_, got, expected);
        break;
      }
      default: {
        uint32_t length = rt::DropTemp();
        if (length != top.size()) fuzz::Fail("step %d: DropTemp gives %u for %zu", step_, length, top.size());
        model_.pop_back();
      }
    }
  }

  void Check() {
    for (uint32_t k = 0; k < kGuard; ++k)
      if (guard_[k] != static_cast<uint8_t>(0xC0 + k)) fuzz::Fail("step %d: guard byte %u changed", step_, k);
    uint32_t depth = 0;
    for (const std::string& s : model_) depth += Footprint(s);
    // The position is checked before the descriptor is read, since a wrong top would make the
    // checks below read unrelated bytes.
    if (rt::tempStack.top != guard_ - depth)
      fuzz::Fail("step %d: the top is %td bytes off", step_, rt::tempStack.top - (guard_ - depth));
    if (model_.empty()) return;
    uint32_t d = rt::LoadDescriptor(rt::tempStack.top);
    uint32_t length = rt::DescriptorCount(d);
    if (rt::DescriptorArea(d) != rt::StringAreaSize(length))
      fuzz::Fail("step %d: area %u for length %u", step_, rt::DescriptorArea(d), length);
    for (uint32_t k = length; k < rt::DescriptorArea(d); ++k)
      if (rt::tempStack.top[4 + k] != 0) fuzz::Fail("step %d: pad byte %u is %d", step_, k, rt::tempStack.top[4 + k]);
    if (TopText() != model_.back())
      fuzz::Fail("step %d: the top holds %zu characters, the model %zu", step_, TopText().size(), model_.back().size());
  }

  fuzz::ByteReader& in_;
  std::vector<std::string> model_;
  uint8_t* guard_ = nullptr;
  int step_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ByteReader in(data, size);
  fuzz::OnFuzzStack([&] {
    Script script(in);
    // The refused tails are caught inside Step, so a raise that arrives here is a failure.
    test::Caught c = test::Protect([&] { script.Run(); });
    if (c.taken) fuzz::Fail("an operation raised %d", c.code);
  });
  return 0;
}
