// The resume routine's figures for C++, from the macros that the
// architecture's header shares with its resume.S.
#pragma once

#include <cstdint>

#include "arch/resume_layout.h"

namespace rt {

inline constexpr uintptr_t kRecordAddressOffset = RT_RECORD_ADDRESS;
inline constexpr uintptr_t kRecordFrameOffset = RT_RECORD_FRAME;
inline constexpr uintptr_t kHandOverGap = RT_HAND_OVER_GAP;
// The hand-over block and what the handler writes beside it: the room it
// takes at the top of a stack.
inline constexpr uintptr_t kHandOverSpan = RT_HAND_OVER_SPAN;
static_assert(kHandOverSpan % 16 == 0 && kHandOverSpan <= kHandOverGap);
// What the way back writes below the interrupted stack pointer.
inline constexpr uintptr_t kExitBytesBelowStack = RT_EXIT_BYTES;
inline constexpr uintptr_t kResumeFrameBytes = RT_RESUME_FRAME_BYTES;
inline constexpr uintptr_t kLargestSavedState = RT_LARGEST_SAVED_STATE;

}  // namespace rt
