// The procedure frame convention.  Every compiled procedure keeps one
// ProcedureFrame record per activation, linked into a per-thread chain by its
// prologue and removed by its epilogue; the runtime walks the chain for
// Halt, handler search, the traceback and the string check options.
#pragma once

#include <cstdint>

namespace rt {

using CodeAddress = const void*;

struct HandlerRecord;

// The end of a handler list.
inline HandlerRecord* const kEmptyHandlerList = reinterpret_cast<HandlerRecord*>(~uintptr_t{0});

// Marker word bits.
inline constexpr uint32_t kMarkerCompiled = 1u << 0;            // a compiled procedure's frame
inline constexpr uint32_t kMarkerPositionFar = 1u << 1;         // position pointer in the far slot
inline constexpr uint32_t kMarkerHasPosition = 1u << 2;         // the frame holds a position pointer
inline constexpr uint32_t kMarkerHasHandlers = 1u << 3;         // the frame has a handler list
inline constexpr uint32_t kMarkerStandardBit = 1u << 4;         // set in every compiled frame
inline constexpr uint32_t kMarkerStringOverflowCheck = 1u << 5;  // cutting a string raises
inline constexpr uint32_t kMarkerSubstringCheck = 1u << 6;      // bad substring bounds raise
inline constexpr uint32_t kStringCheckFlagsMask = kMarkerStringOverflowCheck | kMarkerSubstringCheck;
inline constexpr uint32_t kMarkerRangeKindShift = 16;           // bits 16 to 18
inline constexpr uint32_t kMarkerRangeKindMask = 7u << kMarkerRangeKindShift;
inline constexpr uint32_t kMarkerHandlerOffsetShift = 24;       // bits 24 to 31, signed

// The marker word of every compiled procedure of the sample programs: a
// compiled frame with a handler list at -12, checks off.
inline constexpr uint32_t kStandardMarker = 0xF4000019;

struct ProcedureFrame {
  ProcedureFrame* link;        // the caller's frame; null in the outermost frame
  CodeAddress returnAddress;   // where the caller continues after this activation
  uint32_t marker;             // kMarker... bits; 0 in runtime frames
  uintptr_t savedWord;         // kept for the caller, restored before return
  HandlerRecord* handlerList;  // newest handler record, or kEmptyHandlerList
  const void* position;        // the procedure's position record, with kMarkerHasPosition
  void* machineFrame;          // the procedure's machine frame address
};

// The innermost frame of the running thread.
extern __thread ProcedureFrame* currentFrame;

[[gnu::always_inline]] inline void EnterFrame(ProcedureFrame* frame, uint32_t marker,
                                              CodeAddress returnAddress, void* machineFrame) {
  frame->link = currentFrame;
  frame->returnAddress = returnAddress;
  frame->marker = marker;
  frame->savedWord = 0;
  frame->handlerList = kEmptyHandlerList;
  frame->position = nullptr;
  frame->machineFrame = machineFrame;
  // A processor fault reads the chain at whatever instruction it stops: the
  // frame joins the chain complete (a stack overflow may stop the prologue)
  // and before the procedure's body runs.  Without the barriers the compiler
  // may drop the frame of a procedure that calls nothing.
  asm volatile("" : : "r"(frame) : "memory");
  currentFrame = frame;
  asm volatile("" : : : "memory");
}

[[gnu::always_inline]] inline void LeaveFrame(ProcedureFrame* frame) { currentFrame = frame->link; }

// Prologue and epilogue of a compiled procedure.  Compiled procedures are
// never inlined, so that the return address and the machine frame are their
// own, and never cloned, so that the symbolizer names them as written (GCC's
// copies specialised for constant or reduced arguments carry suffixes such as
// `.constprop.0`; Clang makes no such copies and has no such attribute).
#if __has_cpp_attribute(gnu::noclone)
#define RT_PROCEDURE [[gnu::noinline, gnu::noclone]]
#else
#define RT_PROCEDURE [[gnu::noinline]]
#endif
#define RT_ENTER(frame, marker)                                                      \
  ::rt::ProcedureFrame frame;                                                        \
  ::rt::EnterFrame(&(frame), (marker), __builtin_return_address(0), __builtin_frame_address(0))
#define RT_LEAVE(frame) ::rt::LeaveFrame(&(frame))

// A runtime routine's frame: marker 0, so every walker passes over it.
#define RT_ENTER_RUNTIME(frame, returnAddress) \
  ::rt::ProcedureFrame frame;                  \
  ::rt::EnterFrame(&(frame), 0, (returnAddress), __builtin_frame_address(0))

// The frame whose link is null: the outermost frame built by start-up.
ProcedureFrame* OutermostFrame();

// The activation of the current chain whose link is `caller`: the
// outermost frame that a transfer to `caller` leaves.  Null when `caller`
// does not enclose the current frame.
ProcedureFrame* FrameCalledBy(const ProcedureFrame* caller);

// The check options (kMarkerStringOverflowCheck, kMarkerSubstringCheck) of
// the nearest compiled frame.
uint32_t StringCheckFlags();

// The return address into the nearest compiled procedure of the call that
// led to the routine whose machine frame is `entryFrame`: found on the
// machine frame-pointer chain.  Falls back to that routine's own return
// address.
CodeAddress CompiledCallSite(void* entryFrame);

}  // namespace rt
