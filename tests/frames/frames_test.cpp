#include <gtest/gtest.h>

#include "frames/frames.h"
#include "support/fault_support.h"
#include "support/program_stack.h"

namespace {

uint32_t flagsSeen;
const void* siteSeen;
const void* expectedSite;

// A runtime routine with a frame of its own (marker 0) and one with a short
// frame (its own base in the marker slot): the walk passes over both.
[[gnu::noinline]] void RuntimeRoutine() {
  RT_ENTER_RUNTIME(own, __builtin_return_address(0));
  rt::ProcedureFrame shortFrame{};
  shortFrame.link = rt::currentFrame;
  shortFrame.marker = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&shortFrame));
  rt::currentFrame = &shortFrame;
  flagsSeen = rt::StringCheckFlags();
  rt::currentFrame = shortFrame.link;
  RT_LEAVE(own);
}

RT_PROCEDURE void Compiled(uint32_t marker) {
  RT_ENTER(frame, marker);
  RuntimeRoutine();
  RT_LEAVE(frame);
}

RT_PROCEDURE void Outer(uint32_t outerMarker, uint32_t innerMarker) {
  RT_ENTER(frame, outerMarker);
  Compiled(innerMarker);
  RT_LEAVE(frame);
}

TEST(Frames, CheckOptionsComeFromTheNearestCompiledFrame) {
  struct Case {
    uint32_t outer, inner, expected;
  } cases[] = {
      {rt::kStandardMarker, rt::kStandardMarker, 0},
      {rt::kStandardMarker | 0x60, rt::kStandardMarker, 0},
      {rt::kStandardMarker, rt::kStandardMarker | 0x20, 0x20},
      {rt::kStandardMarker, rt::kStandardMarker | 0x40, 0x40},
      {rt::kStandardMarker | 0x60, 0x60, 0x60},  // inner lacks bit 0: not compiled, outer decides
  };
  test::OnProgramStack([&] {
    for (const Case& c : cases) {
      Outer(c.outer, c.inner);
      EXPECT_EQ(flagsSeen, c.expected) << std::hex << c.outer << " " << c.inner;
    }
  });
}

TEST(Frames, PrologueAndEpilogueKeepTheChain) {
  test::OnProgramStack([&] {
    rt::ProcedureFrame* before = rt::currentFrame;
    Outer(rt::kStandardMarker, rt::kStandardMarker);
    EXPECT_EQ(rt::currentFrame, before);
    EXPECT_EQ(rt::OutermostFrame(), test::TestOutermostFrame());
  });
}

[[gnu::noinline]] void RuntimeOperation() { siteSeen = rt::CompiledCallSite(__builtin_frame_address(0)); }
[[gnu::noinline]] void NestedRuntimeOperation() {
  RuntimeOperation();
  asm volatile("");  // keeps the call from becoming a tail call
}

FAULT_PROCEDURE_SECTION(CallsTheRuntime)
IN_FAULT_SECTION(CallsTheRuntime) RT_PROCEDURE void CallsTheRuntime() {
  RT_ENTER(frame, rt::kStandardMarker);
  NestedRuntimeOperation();
  expectedSite = __builtin_return_address(0);  // unused; keeps a frame
  asm volatile("");
  RT_LEAVE(frame);
}

TEST(Frames, CompiledCallSiteIsTheReturnAddressIntoCompiledCode) {
  test::OnProgramStack([&] {
    CallsTheRuntime();
    EXPECT_TRUE(KzfRange_CallsTheRuntime().Contains(siteSeen));
  });
}

}  // namespace
