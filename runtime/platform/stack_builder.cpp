/*
 * Reserves the region in one allocation, then walks the pieces upward with a cursor; committed and
 * guard pieces change page state, reserved ones only move the cursor.
 */
#include "platform/stack_builder.h"

namespace rt {

ApiRet BuildStackRegion(const StackPiece* pieces, size_t count, char** lower) {
  void* base = nullptr;
  if (ApiRet rc = DosAllocMem(&base, PiecePages(pieces, count) * kPageSize, kProgramStackReserveFlags); rc != NO_ERROR) return rc;
  char* at = static_cast<char*>(base);
  for (size_t i = 0; i < count; ++i) {
    uint32_t run = pieces[i].pages;
    if (run == 0) continue;
    if (pieces[i].use == PieceUse::Committed) {
      while (i + 1 < count && pieces[i + 1].use == PieceUse::Committed) run += pieces[++i].pages;
      if (ApiRet rc = DosSetMem(at, run * kPageSize, kCommitWithRegionAccess); rc != NO_ERROR) return rc;
    } else if (pieces[i].use == PieceUse::Guard) {
      if (ApiRet rc = DosSetMem(at, run * kPageSize, kCommitAsGuard); rc != NO_ERROR) return rc;
    }
    // For kProgramStackPieces, with 1, 10, 1 and 4 pages, the cursor reaches the guard at page 11.
    at += size_t{run} * kPageSize;
  }
  *lower = static_cast<char*>(base);
  return NO_ERROR;
}

}  // namespace rt
