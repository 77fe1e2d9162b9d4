#include "files/console.h"

#include "platform/os_services.h"

namespace rt {

bool consoleOutputLost;

bool IsConsole(int32_t handle) {
  constexpr uint32_t kConsoleAttributes = DEVATTR_STDIN | DEVATTR_STDOUT;
  uint32_t type = 0, attributes = 0;
  if (DosQueryHType(handle, &type, &attributes) != NO_ERROR) return false;
  return (type & 0xFF) == HANDTYPE_DEVICE && !(type & HANDTYPE_NETWORK) &&
         (attributes & kConsoleAttributes) == kConsoleAttributes;
}

}  // namespace rt
