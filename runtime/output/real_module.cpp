/*
 * Sets up the floating-point unit once, gated by the awaited modules' flags.
 */
#include "output/real_module.h"

#include "frames/floating_point.h"
#include "frames/module_flags.h"

namespace rt::kzfil19 {

uint32_t awaitedModuleFlags[kAwaitedModules];
uint32_t moduleInitFlag = kModuleNotInitialized;

bool ModuleInitHook() {
  for (const uint32_t& flag : awaitedModuleFlags)
    if (!ModuleInitialized(&flag)) return false;
  // Taken after the wait, so an early return leaves it for a later call.
  if (!TakeModuleInitFlag(&moduleInitFlag)) return false;
  InitFloatingPoint();
  return true;
}

}  // namespace rt::kzfil19
