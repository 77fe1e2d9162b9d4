#include "files/console.h"

#include "files/os_file_interface.h"

namespace rt {

bool consoleOutputLost;

bool IsConsole(int32_t handle) {
  constexpr uint16_t kConsole = kHandleCharDevice | kHandleStandardInput | kHandleStandardOutput;
  uint16_t type;
  QueryHandleTypeUnrecorded(handle, &type);
  return (type & kConsole) == kConsole;
}

}  // namespace rt
