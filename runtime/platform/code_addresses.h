// Code addresses as offsets within their loaded image, the same on every
// run, so that `addr2line -e PROGRAM OFFSET` names the place.
#pragma once

#include <cstdint>

namespace rt {

uint32_t CodeOffsetInImage(const void* address);

}  // namespace rt
