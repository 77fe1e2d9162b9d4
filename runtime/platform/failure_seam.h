// A seam for tests: makes a chosen later call of a memory service fail, so
// that the runtime's refusal paths run for real.
#pragma once

#include <cstdint>

#include "platform/os_services.h"

namespace rt {

enum class MemoryService : uint8_t { Reserve, Commit };

// The call of `service` after `skip` further successful ones fails with `code`
// (once).  A new request for the same service replaces the pending one.
void FailMemoryServiceCall(MemoryService service, uint32_t skip, ApiRet code);
void ClearMemoryServiceFailures();

}  // namespace rt
