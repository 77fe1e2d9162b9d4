// The geometry of the two stacks a program runs on, in pages counted from
// their lower ends.
//
// The program's own stack, kProgramStackPages pages (ProgramEntry sets it
// up, stack_line.h follows its line):
//   - the floor: the lowest page, committed at start-up, and above it the
//     stop page, never committed, so that nothing ever runs below the region;
//   - the line, right above the floor: the last page the stack may grow
//     into; touching it as the guard page is the stack's overflow;
//   - the pages the stack grows through, reserved at start-up;
//   - the guard page at start-up;
//   - the margin for service calls, committed at start-up: the pages the
//     first service call would commit below the top page;
//   - the top page, committed at start-up: the ThreadBlock and the frames of
//     start-up.
// Before every service call the stack is committed through its guard page to
// kSystemCallStackPages below the stack pointer (stack_margin.h), never
// taking the line.
//
// The runtime's stack, kRuntimeStackPages pages, reserved once at start-up
// outside the program's region (runtime_stack.h):
//   - its stop page;
//   - the reserve, kRuntimeReservePages pages, on which the exhaustion of
//     this stack itself is signalled;
//   - its line, a guard page: touching it is that exhaustion;
//   - the signalling pages, on which signalling starts from the top down.
// All of it but the stop page is committed at once: nothing on it needs the
// margin for service calls.
//
// Start-up reserves both in one region, the runtime's stack below the
// program's; each is described below as its pieces from the lower end
// (stack_builder.h builds a region from them).
#pragma once

#include <cstddef>
#include <cstdint>

#include "arch/machine.h"
#include "platform/os_services.h"
#include "platform/sanitizer_hooks.h"

namespace rt {

// ---- The program's own stack

inline constexpr uint32_t kProgramStackPages = 16;
inline constexpr uint32_t kProgramStackSize = kProgramStackPages * kPageSize;
inline constexpr uint32_t kStackFloorPages = 2;  // the lowest page and the stop page
inline constexpr uint32_t kStackLinePage = kStackFloorPages;
inline constexpr uint32_t kStackTopPage = kProgramStackPages - 1;

// How start-up reserves and commits the stacks.
inline constexpr uint32_t kProgramStackReserveFlags = PAG_READ | PAG_WRITE | OBJ_TILE;
inline constexpr uint32_t kCommitWithRegionAccess = PAG_COMMIT | PAG_DEFAULT;
inline constexpr uint32_t kCommitAsGuard = PAG_READ | PAG_WRITE | PAG_GUARD | PAG_COMMIT;

// The pages committed below the stack pointer before a service call.
inline constexpr uint32_t kSystemCallStackPages = 3;

// The stack pointer starts in the top page, so the first service call's
// margin reaches kSystemCallStackPages pages below it.
inline constexpr uint32_t kInitialGuardPage = kStackTopPage - kSystemCallStackPages - 1;

// What a piece of a stack's pages is at start-up.
enum class PieceUse : uint8_t {
  Reserved,   // without access, not committed
  Committed,  // with the region's access
  Guard,      // committed as a guard page
};

struct StackPiece {
  uint32_t pages;
  PieceUse use;
};

inline constexpr StackPiece kProgramStackPieces[] = {
    {1, PieceUse::Committed},                                           // the lowest page
    {kInitialGuardPage - 1, PieceUse::Reserved},                        // the stop page, the line, the growth
    {1, PieceUse::Guard},                                               // the guard page
    {kProgramStackPages - kInitialGuardPage - 1, PieceUse::Committed},  // the margin and the top page
};

static_assert(kProgramStackSize == 0x10000, "the program's stack is 64 KB");
static_assert(kStackLinePage < kInitialGuardPage, "the stack has pages to grow through above its line");
static_assert(kStackTopPage - kSystemCallStackPages > kStackLinePage,
              "the margin for service calls made from the top page never reaches the line");

// ---- The runtime's stack

#if defined(RT_ASAN)
// Instrumented frames are larger.
inline constexpr uint32_t kRuntimeReservePages = 12;
inline constexpr uint32_t kRuntimeSignallingPages = 34;
#else
inline constexpr uint32_t kRuntimeReservePages = 6;
inline constexpr uint32_t kRuntimeSignallingPages = 16;
#endif
inline constexpr uint32_t kRuntimeReservePage = 1;  // the reserve's lowest page, above the stop page
inline constexpr uint32_t kRuntimeLinePage = kRuntimeReservePage + kRuntimeReservePages;
inline constexpr uint32_t kRuntimeStackPages = kRuntimeLinePage + 1 + kRuntimeSignallingPages;

inline constexpr StackPiece kRuntimeStackPieces[] = {
    {1, PieceUse::Reserved},                         // the stop page
    {kRuntimeReservePages, PieceUse::Committed},     // the reserve
    {1, PieceUse::Guard},                            // the line
    {kRuntimeSignallingPages, PieceUse::Committed},  // the signalling pages
};

// The pages of a stack described by its pieces.
constexpr uint32_t PiecePages(const StackPiece* pieces, size_t count) {
  uint32_t pages = 0;
  for (size_t i = 0; i < count; ++i) pages += pieces[i].pages;
  return pages;
}
template <size_t N>
constexpr uint32_t PiecePages(const StackPiece (&pieces)[N]) {
  return PiecePages(pieces, N);
}

static_assert(PiecePages(kProgramStackPieces) == kProgramStackPages);
static_assert(PiecePages(kRuntimeStackPieces) == kRuntimeStackPages);
static_assert(kRuntimeStackPieces[0].pages == kRuntimeReservePage &&
              kRuntimeStackPieces[0].pages + kRuntimeStackPieces[1].pages == kRuntimeLinePage);

static_assert(kRuntimeSignallingPages >= 3,
              "the resume code's frame and the room to signal (two pages, resume_stack.cpp) lie above the "
              "runtime stack's line with a page to spare");
static_assert(kRuntimeSignallingPages >= kRuntimeReservePages,
              "an exception that starts on the runtime stack has at least the room of a nested one");

}  // namespace rt
