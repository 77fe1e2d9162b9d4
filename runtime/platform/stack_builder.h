// The one builder of stacks: a region reserved once and laid out from its
// lower end as a table of pieces (stack_geometry.h).
#pragma once

#include <cstddef>

#include "platform/os_services.h"
#include "platform/stack_geometry.h"

namespace rt {

// Reserves one region for the pieces laid end to end from its lower end and
// sets their pages up from the bottom: committed pieces get the region's
// access, adjacent ones in one commitment, and guard pieces become guard
// pages (on pages only reserved that changes the record alone, no system
// call).  `*lower` is the region's lower end.  The result is the memory
// services' code when they refuse; the region is then not used.
ApiRet BuildStackRegion(const StackPiece* pieces, size_t count, char** lower);

template <size_t N>
ApiRet BuildStackRegion(const StackPiece (&pieces)[N], char** lower) {
  return BuildStackRegion(pieces, N, lower);
}

}  // namespace rt
